// The computer pilot: picks the other ship, chases it, circles it at middle range, fires when
// lined up, and brakes whenever it flies too fast or loses its target.
#include <cmath>
#include <numbers>

#include "game/objects/PlayerShip.h"
#include "game/shell/Main.h"

namespace dl2 {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kCloseRange = 151;       // below: turn only
constexpr int kMiddleRange = 251;      // below: circle at the side angle
constexpr float kSideAngle = kPi / 3;
constexpr float kFiringCone = kPi / 4;
constexpr float kRestartSpeed = 0.05f;

// How fast the bot's shot travels, units per ms; the lead is the time it needs to get there.
float ShotSpeed(int weaponKind) { return weaponKind == 2 ? 2.0f : 1.0f; }

// Skill by difficulty: faster chases, later braking, longer shots.
float BotChaseLimit(int difficulty) { return 0.2f * difficulty + 0.4f; }
float BotBrakeLimit(int difficulty) { return 0.1f * difficulty + 0.15f; }
float BotFiringRange(int difficulty) { return 75.0f * difficulty + 250.0f; }
}  // namespace

void TPlayerShip::BotThink(float dt) {
    if (!IsBot) return;
    const int d = form_.Difficulty;
    const float step = Data.RotationRate * dt;
    const bool leading = d > 1 && WeaponKind != 1 && WeaponKind != 4;

    // 1. Where is the target?
    Vec3 aimPoint = Position;
    if (Bot.Target.empty()) {
        Bot.State = baSeekEnemy;
    } else {
        bool found = false;
        for (const auto& ship : form_.Players) {
            if (!ship->Active || ship->Dead) {
                Bot.State = baBreakDown;
            } else if (ship->ObjectName == Bot.Target) {
                found = true;
                aimPoint = ship->Position;
                if (leading) {
                    // Aim where the target will be when a shot gets there: further ahead the
                    // further away it is.
                    const float distance = TMainForm::Distance2D(Position.y, Position.z,
                                                                 ship->Position.y, ship->Position.z);
                    const float lead = distance / ShotSpeed(WeaponKind);  // 2 x L, in ms
                    aimPoint.y += ship->Velocity.y * lead;
                    aimPoint.z += ship->Velocity.z * lead;
                }
            }
        }
        if (!found) Bot.State = baBreakDown;
    }

    // 2. Act.
    switch (Bot.State) {
        case baSeekEnemy: {
            const TPlayerShip& pick = *form_.Players[form_.Rng.Next(2)];
            if (pick.ObjectName != ObjectName && pick.Active && !pick.Dead) {
                Bot.Target = pick.ObjectName;
                Bot.HasTarget = true;
                Bot.State = baAttackEnemy;
            } else {
                Bot.State = baBreakDown;
            }
            break;
        }
        case baAimAtEnemy:
        case baAttackEnemy: {
            const float theta = TMainForm::HeadingBetween(Position.y, Position.z, aimPoint.y, aimPoint.z);
            const float exact = TMainForm::Distance2D(aimPoint.y, aimPoint.z, Position.y, Position.z);
            const int r = static_cast<int>(std::nearbyint(exact));
            if (r < kCloseRange) {
                Bot.Aim.y = TMainForm::TurnTowards(Bot.Aim.y, theta, step);
            } else if (r < kMiddleRange) {
                Bot.Aim.y = TMainForm::TurnTowards(Bot.Aim.y, theta + kSideAngle, step);
                Thrust(dt);
            } else {
                Bot.Aim.y = TMainForm::TurnTowards(Bot.Aim.y, theta, step);
                Thrust(dt);
            }
            if (Speed() > BotChaseLimit(d)) Bot.State = baBreakDown;
            if (Speed() < kRestartSpeed) Thrust(dt);
            // Compared the short way round: the heading to the target jumps by a full turn when
            // it crosses zero, the aim does not.
            const float off = std::fabs(TMainForm::WrapAngle(Bot.Aim.y, theta) - theta);
            if (WeaponCooldown <= 0 && Bot.State == baAttackEnemy && off < kFiringCone &&
                exact < BotFiringRange(d))
                Fire();
            break;
        }
        case baBreakDown:
            if (Speed() > BotBrakeLimit(d))
                Thrust(dt);
            else
                Bot.State = baSeekEnemy;
            Bot.Aim.y = TMainForm::TurnTowards(Bot.Aim.y, MovingAngle() + kPi, step);
            break;
        default:
            break;
    }

    // 3. The heading follows the aim.
    Rotation.y = kPi / 2 - Bot.Aim.y;
}

}  // namespace dl2
