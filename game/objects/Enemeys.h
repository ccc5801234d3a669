#pragma once
// Rocks, mines and UFOs.
#include <string>

#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

class TEnemy {
public:
    explicit TEnemy(TMainForm& form) : form_(form) {}
    void Init(const std::string& texture, int templateRow, int kind);
    void Update(float dt);

    int Kind = 0;
    Vec3 Position, Rotation, Velocity, Scale{2, 2, 2};
    int HitPoints = 1;
    bool Destroyed = false;
    std::string ObjectName;
    std::string Texture;

private:
    TMainForm& form_;
};

}  // namespace dl2
