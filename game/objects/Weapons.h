#pragma once
// Everything that flies after being fired: player shots, ion beam segments, the nuke and enemy
// shots. Each carries a light of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

struct TProjectile {
    int32_t Kind = 0;
    Vec3 Rotation;  // y is the heading
    Vec3 Position;
    Vec3 Velocity;
    Vec3 Acceleration;
    Vec3 Scale{2, 2, 2};
    int32_t Damage = 1;
    bool HasMesh = false;
    int32_t Light = -1;
    float Life = 0;  // below 0: spent, removed by the next Move
    int32_t Id = 0;
    std::string ObjectName;
    std::string Owner;
};

class TProjectiles {
public:
    // Kinds beyond the six player weapons.
    static constexpr int kBeamSegment = 50;
    static constexpr int kEnemyShot = 99;
    static constexpr int kBeamSegments = 101;

    explicit TProjectiles(TMainForm& form) : form_(form) {}

    int Count() const { return static_cast<int>(Items.size()); }
    int NewId();
    void Fire(const Vec3& position, const Vec3& rotation, const std::string& owner, int kind);
    void Add(const Vec3& position, const Vec3& rotation, const std::string& owner, int id, int kind);
    void Delete(int index);
    void DeleteById(int id);
    void Hit(int index);
    static std::string WeaponName(int kind);
    void Move(float dt);
    void Update(float dt);
    void NukeBlast(const std::string& owner);
    // Deletes every projectile with its light and mesh (end of a game).
    void Clear();

    std::vector<TProjectile> Items;

private:
    void AddLight(TProjectile& p, int r, int g, int b);
    void PlaySound(const char* file);
    TMainForm& form_;
};

}  // namespace dl2
