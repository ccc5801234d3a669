#pragma once
// Spinning tokens that drift across the playfield and change the ship that flies through them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

struct TPowerupSpin {
    float X = 0, Y = 0;
};

struct TPowerup {
    std::string ObjectName;
    Vec3 Position;
    Vec3 Velocity;
    Vec3 Rotation;
    TPowerupSpin Spin;
    Vec3 Scale{3, 3, 3};
    int32_t Kind = 0;
    float Life = 0;
    int32_t Id = -1;  // -1: never announced to a network game
};

class TPowerups {
public:
    // Kinds beyond the weapons 0 to 5.
    static constexpr int kHealth = 10, kShield = 11, kLife = 12, kBerzerk = 13;

    explicit TPowerups(TMainForm& form) : form_(form) {}

    int Count() const { return static_cast<int>(Items.size()); }
    int NewId();
    int Add(const Vec3& position, const Vec3& rotation, int id, int kind);
    int Drop(const Vec3& position, const Vec3& rotation);
    int AddRemote(const Vec3& position, const Vec3& velocity, int id, int kind);
    int AddSynced(const Vec3& position, const Vec3& velocity, float life, int id, int kind);
    int TryPickUp(int index, const Vec3& point);
    void RemoveById(int id);
    void Delete(int index);
    void Update(float dt);
    // Deletes every power-up with its mesh (a new game starts with none).
    void Clear();

    std::vector<TPowerup> Items;

private:
    bool Allowed(int kind) const;
    std::string TextureOf(int kind) const;
    void Glitter(const Vec3& at);
    TMainForm& form_;
};

}  // namespace dl2
