#pragma once
// Particles: textured squares that move, change colour and size, and expire. Drawn additively with
// the lights off, coloured through the device's ambient light.
#include <cstdint>
#include <vector>

#include "platform/D3DTypes.h"
#include "platform/RenderDevice.h"

namespace dl2 {

class TVorak3D_Lights;

struct TVorak3D_Particle {
    Vec3 Pos;
    Vec3 Velocity;
    Vec3 Accel;
    Vec3 Size;
    Vec3 TargetSize;
    Vec3 Rot;
    Vec3 RotSpeed;
    bool LockX = false, LockY = false, LockZ = false;
    bool FaceCamera = false;
    Vec3 Color;        // r, g, b
    Vec3 TargetColor;  // r, g, b
    int32_t TextureId = 0;
    float Life = 0;
    int32_t Blend = 0;
};

// Declared beside the engine; it has no behaviour.
class TVorak3D_ParticleEmitter {};

class TVorak3D_ParticleEngine {
public:
    int AddParticle();
    void DeleteParticle(int index);
    void ClearParticles();
    void Update(float dt);
    void BeginDraw(ISurface& surface, TVorak3D_Lights& lights);
    void DrawParticle(ISurface& surface, int index, const Vec3& cameraPos, float cameraYaw,
                      float cameraPitch);
    void EndDraw(ISurface& surface, TVorak3D_Lights& lights);

    uint32_t SavedAlphaBlend = 0;
    uint32_t SavedZWrite = 0;
    uint32_t SavedCull = 0;
    uint32_t SavedLighting = 0;
    std::vector<TVorak3D_Particle> Particles;
};

}  // namespace dl2
