#pragma once
// Projectiles in flight.
#include <vector>

#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

struct TProjectile {
    Vec3 Position, Rotation, Velocity;
    int Kind = 0;
    float Damage = 0;
};

class TProjectiles {
public:
    explicit TProjectiles(TMainForm& form) : form_(form) {}
    void Update(float) {}
    void Clear() { Items.clear(); }
    std::vector<TProjectile> Items;

private:
    TMainForm& form_;
};

}  // namespace dl2
