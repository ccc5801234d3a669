#pragma once
// Rocks in three sizes, mines, UFOs and the menu's background rock.
#include <string>

#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

class TEnemy {
public:
    // Kinds.
    static constexpr int kLargeRock = 1, kMediumRock = 2, kSmallRock = 3, kMine = 4, kUfo = 5,
                         kBackgroundRock = 999;

    explicit TEnemy(TMainForm& form) : form_(form) {}
    void Init(const std::string& texture, int templateRow, int kind);
    void Place();
    void Update(float dt);
    void Explode();
    bool HitTest(const Vec3& point) const;
    bool Touches(const Vec3& point, float margin) const;

    // Hit radius of a kind; 0 for kinds that cannot be hit.
    static float Radius(int kind);
    // Points for destroying one with a projectile.
    static int Points(int kind);
    static float StartHitPoints(int kind, int difficulty);

    int Kind = 0;
    Vec3 Position, Rotation, Spin, Scale{2, 2, 2}, Velocity;
    std::string ObjectName;
    float HitPoints = 0;
    bool Destroyed = false;
    float DriftSpeed = 0;
    float ShootTimer = 0;
    // Texture it was made with: the pieces' fallback when its mesh object is gone.
    std::string Texture;

private:
    void PlaceSpinAndCorner();
    void Break(int kind, int pieces, int spread);
    void PlaySound(const char* file);
    TMainForm& form_;
};

}  // namespace dl2
