/*
 * Keeps a fixed array of device light slots in which a light's id is its slot number. AddLight
 * claims the first slot whose Id is −1, fills in a D3DLight and sends it to the device. Later
 * calls find the id with FindSlot and do nothing unless some slot holds it. RemoveLight disables
 * the device light and frees the slot, and RemoveAll does that for every slot.
 */
#include "engine/Lights.h"

namespace dl2 {

int TVorak3D_Lights::FindSlot(int id) const {
    // Free slots hold Id −1, so without this check FindSlot(−1) would return the first free slot.
    if (id < 0) return -1;
    for (int i = 0; i < kSlots; ++i)
        if (Slots[size_t(i)].Id == id) return i;
    return -1;
}

int TVorak3D_Lights::AddLight(int type, int red, float range, int green, int blue,
                              const Vec3& position, const Vec3& direction, ISurface& surface) {
    // A slot is free when its Id is −1, whatever InUse says.
    int slot = -1;
    for (int i = 0; i < kSlots; ++i)
        if (Slots[size_t(i)].Id == -1) {
            slot = i;
            break;
        }
    // With all 101 slots taken, −1 comes back and nothing changes.
    if (slot < 0) return -1;
    TVorak3D_LightSlot& s = Slots[size_t(slot)];
    s.InUse = true;
    const uint32_t previousType = s.Light.type;
    D3DLight l;
    switch (type) {
        case 1: l.type = D3DLIGHT_POINT; break;
        case 2: l.type = D3DLIGHT_DIRECTIONAL; break;
        case 3: l.type = D3DLIGHT_SPOT; break;
        // An unknown type keeps the type the slot had before.
        default: l.type = previousType; break;
    }
    // Colours go in unscaled: red 255 becomes 255.0.
    l.diffuse = l.specular = D3DColorValue{float(red), float(green), float(blue), 0};
    l.ambient = D3DColorValue{0, 0, 0, 0};
    l.position = position;
    l.direction = direction;
    l.range = range;
    // Falloff is half the range, so a range of 60 gives 30.
    l.falloff = range / 2;
    l.attenuation0 = 1;
    l.attenuation1 = 0;
    l.attenuation2 = 1;
    l.theta = 0;
    l.phi = 0;
    s.Light = l;
    // Id must be set before ApplyLight, which finds the slot through it.
    s.Id = slot;
    ApplyLight(slot, true, surface);
    return slot;
}

void TVorak3D_Lights::SetLightPosition(int id, const Vec3& position, ISurface& surface) {
    int slot = FindSlot(id);
    if (slot < 0) return;
    Slots[size_t(slot)].Light.position = position;
    ApplyLight(id, true, surface);
}

void TVorak3D_Lights::ApplyLight(int id, bool on, ISurface& surface) {
    int slot = FindSlot(id);
    if (slot < 0) return;
    IRenderDevice& dev = surface.Device();
    if (on) {
        dev.SetLight(uint32_t(slot), Slots[size_t(slot)].Light);
        dev.LightEnable(uint32_t(slot), true);
    } else {
        dev.LightEnable(uint32_t(slot), false);
    }
}

void TVorak3D_Lights::RemoveLight(int id, ISurface& surface) {
    int slot = FindSlot(id);
    if (slot < 0) return;
    TVorak3D_LightSlot& s = Slots[size_t(slot)];
    surface.Device().LightEnable(uint32_t(slot), false);
    // Setting Id to −1 hands the slot back to AddLight.
    s.Light.range = 0;
    s.InUse = false;
    s.Reserved = 0;
    s.Id = -1;
}

void TVorak3D_Lights::DisableAll(ISurface& surface) {
    for (int i = 0; i < kSlots; ++i) surface.Device().LightEnable(uint32_t(i), false);
}

void TVorak3D_Lights::RemoveAll(ISurface& surface) {
    for (int i = 0; i < kSlots; ++i) {
        // RemoveLight frees slot i only if it holds id i, after which the ApplyLight call finds no
        // slot and does nothing; DisableAll then switches off every device index regardless.
        Slots[size_t(i)].Light.range = 0;
        RemoveLight(i, surface);
        ApplyLight(i, false, surface);
    }
    DisableAll(surface);
}

void TVorak3D_Lights::SwitchInUse(bool on, ISurface& surface) {
    for (int i = 0; i < kSlots; ++i)
        if (Slots[size_t(i)].InUse && Slots[size_t(i)].Id == i) ApplyLight(i, on, surface);
}

}  // namespace dl2
