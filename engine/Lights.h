#pragma once
// A fixed table of 101 device lights; a light's id is its slot number, which is also the device
// light index.
#include <array>
#include <cstdint>

#include "platform/D3DTypes.h"
#include "platform/RenderDevice.h"

namespace dl2 {

struct TVorak3D_LightSlot {
    bool InUse = false;
    uint8_t Reserved = 0;
    D3DLight Light;
    int32_t Id = -1;
};

class TVorak3D_Lights {
public:
    static constexpr int kSlots = 101;

    // type: 1 point, 2 directional, 3 spot. Colours are taken as they are (0..255). -1 when full.
    int AddLight(int type, int red, float range, int green, int blue, const Vec3& position,
                 const Vec3& direction, ISurface& surface);
    void SetLightPosition(int id, const Vec3& position, ISurface& surface);
    void ApplyLight(int id, bool on, ISurface& surface);
    void RemoveLight(int id, ISurface& surface);
    void DisableAll(ISurface& surface);
    void RemoveAll(ISurface& surface);
    // Slot holding id, or -1: calls with an id that no slot holds (a failed AddLight's -1, a light
    // already removed) do nothing rather than act on another light.
    int FindSlot(int id) const;

    // Switches the lights in use off and on again around particle drawing.
    void SwitchInUse(bool on, ISurface& surface);

    std::array<TVorak3D_LightSlot, kSlots> Slots;
};

}  // namespace dl2
