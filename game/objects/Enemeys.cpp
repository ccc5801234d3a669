#include "game/objects/Enemeys.h"

#include "game/shell/Main.h"

namespace dl2 {

void TEnemy::Init(const std::string& texture, int templateRow, int kind) {
    Kind = kind;
    Texture = texture;
    form_.CloneObject(templateRow, texture, "Enemy", ObjectName);
}

void TEnemy::Update(float dt) {
    Position.y += Velocity.y * dt;
    Position.z += Velocity.z * dt;
    form_.PositionObject(ObjectName, Position, Rotation, Scale);
}

}  // namespace dl2
