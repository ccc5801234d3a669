// Projectiles against enemies: damage, kill points and the removal of what was destroyed.
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Weapons.h"
#include "game/shell/Main.h"

namespace dl2 {

void TMainForm::CheckProjectileHits() {
    TProjectiles& shots = *Projectiles;
    for (int i = 0; i < shots.Count(); ++i) {
        // Nukes never hit enemies; enemy shots never hit enemies.
        const int kind = shots.Items[size_t(i)].Kind;
        if (kind == 5 || kind >= TProjectiles::kEnemyShot) continue;
        // Pieces of a rock broken by this shot join the list but are not hit by it.
        const size_t count = Enemies.size();
        for (size_t j = 0; j < count; ++j) {
            TEnemy& e = *Enemies[j];
            const TProjectile& p = shots.Items[size_t(i)];
            if (!e.HitTest(p.Position)) continue;
            e.HitPoints -= static_cast<float>(p.Damage);
            if (e.HitPoints < 0 && !e.Destroyed) {
                for (auto& ship : Players)
                    if (ship && ship->ObjectName == p.Owner) ship->Score += TEnemy::Points(e.Kind);
                e.Explode();
            }
            // It stays in the list until the next move, so it goes on through every enemy here.
            shots.Hit(i);
        }
    }
    for (int j = static_cast<int>(Enemies.size()) - 1; j >= 0; --j)
        if (Enemies[size_t(j)]->HitPoints < 0) RemoveEnemy(j);
}

}  // namespace dl2
