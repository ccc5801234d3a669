/*
 * Keeps a list of particles, ages and moves them on each Update, and draws each one as a quad that
 * either faces the camera or turns by its own rotation. Drawing must be bracketed: BeginDraw saves
 * four device states, sets additive blending with no culling and switches the lights off;
 * DrawParticle is then called per index; EndDraw puts the saved states back and switches the
 * lights on. Update and DeleteParticle remove particles from the middle of the list, so any index
 * held across them can shift.
 */
#include "engine/Particles.h"

#include <algorithm>

#include "engine/Lights.h"
#include "engine/V3DMath.h"

namespace dl2 {

// The index is only good until a particle before it is removed.
int TVorak3D_ParticleEngine::AddParticle() {
    Particles.emplace_back();
    return int(Particles.size()) - 1;
}

// An index outside the list is ignored; every later particle moves down by one.
void TVorak3D_ParticleEngine::DeleteParticle(int index) {
    if (index < 0 || index >= int(Particles.size())) return;
    Particles.erase(Particles.begin() + index);
}

void TVorak3D_ParticleEngine::ClearParticles() { Particles.clear(); }

void TVorak3D_ParticleEngine::Update(float dt) {
    // Walks from the end, so erasing the current particle does not shift any particle still to be
    // visited.
    for (int i = int(Particles.size()) - 1; i >= 0; --i) {
        TVorak3D_Particle& p = Particles[size_t(i)];
        // Blend so that colour and size arrive at their targets when the life runs out. A life of
        // exactly 0 lands on the target at once instead of dividing by zero; dt 0 changes nothing.
        if (dt != 0) {
            // f is the number of steps of length dt left in the life. For example, Life 2 and dt
            // 0.5 give f 4, and a colour of 200 with target 0 becomes 150. The following steps
            // give f 3, 2 and 1, and the colour becomes 100, 50 and then 0.
            const float f = p.Life / dt;
            auto blend = [f](float& c, float target) {
                c = f == 0 ? target : c - (c - target) / f;
            };
            blend(p.Color.x, p.TargetColor.x);
            blend(p.Color.y, p.TargetColor.y);
            blend(p.Color.z, p.TargetColor.z);
            blend(p.Size.x, p.TargetSize.x);
            blend(p.Size.y, p.TargetSize.y);
        }
        p.Life -= dt;
        // A life of exactly zero is kept, so the particle still moves and is drawn for this step.
        if (p.Life < 0) {
            Particles.erase(Particles.begin() + i);
            continue;
        }
        // Particles that face the camera take their angles from the camera in DrawParticle, so
        // their own rotation is not advanced.
        if (!p.FaceCamera) p.Rot = VectorAdd(p.Rot, Vec3(p.RotSpeed.x * dt, p.RotSpeed.y * dt, p.RotSpeed.z * dt));
        p.Pos = VectorAdd(p.Pos, Vec3(p.Velocity.x * dt, p.Velocity.y * dt, p.Velocity.z * dt));
        // The velocity changes after the position has moved, so this step moves with the velocity
        // from before the acceleration.
        p.Velocity = VectorAdd(p.Velocity, Vec3(p.Accel.x * dt, p.Accel.y * dt, p.Accel.z * dt));
    }
}

// Source and destination blend are not among the saved states, so they stay at ONE, ONE after
// EndDraw.
void TVorak3D_ParticleEngine::BeginDraw(ISurface& surface, TVorak3D_Lights& lights) {
    IRenderDevice& dev = surface.Device();
    SavedAlphaBlend = dev.GetRenderState(D3DRS_ALPHABLENDENABLE);
    SavedZWrite = dev.GetRenderState(D3DRS_ZWRITEENABLE);
    SavedCull = dev.GetRenderState(D3DRS_CULLMODE);
    SavedLighting = dev.GetRenderState(D3DRS_LIGHTING);
    dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    lights.SwitchInUse(false, surface);
}

void TVorak3D_ParticleEngine::DrawParticle(ISurface& surface, int index, const Vec3& cameraPos,
                                           float cameraYaw, float cameraPitch) {
    if (index < 0 || index >= int(Particles.size())) return;
    const TVorak3D_Particle& p = Particles[size_t(index)];
    IRenderDevice& dev = surface.Device();
    float y, pitch, t;
    if (p.FaceCamera) {
        // A locked axis drops the camera's angle for that axis, and the quad never rolls in this
        // mode.
        y = p.LockX ? 0.0f : cameraYaw;
        pitch = p.LockY ? 0.0f : cameraPitch;
        t = 0;
    } else {
        y = p.Rot.x;
        pitch = p.Rot.y;
        t = p.Rot.z;
    }
    const Vec3 a(y - 3.1415927f / 2, -pitch, t);
    const float w = p.Size.x, h = p.Size.y;
    const Vec3& c = p.Pos;
    // The corners are laid out in the x-y plane around Pos, with Size.x and Size.y as half-width
    // and half-height, and then turned about Pos. Size (1, 2) gives a quad 2 wide and 4 high.
    const Vec3 c1 = RotateAround(c, Vec3(c.x - w, c.y - h, c.z), a);
    const Vec3 c2 = RotateAround(c, Vec3(c.x - w, c.y + h, c.z), a);
    const Vec3 c3 = RotateAround(c, Vec3(c.x + w, c.y - h, c.z), a);
    const Vec3 c4 = RotateAround(c, Vec3(c.x + w, c.y + h, c.z), a);

    // Channels above 255 fold back (512 - value); what still lies outside 0..255 is clamped so
    // it cannot spill into the neighbouring channel.
    auto channel = [](float v) {
        int64_t r = RoundHalfEven(double(v));
        // For example, 300 becomes 212, 600 becomes -88 and is clamped to 0, and -5 is clamped to
        // 0.
        if (r > 255) r = 512 - r;
        return int(std::clamp<int64_t>(r, 0, 255));
    };
    dev.SetRenderState(D3DRS_AMBIENT,
                       RGBAColor(channel(p.Color.x), channel(p.Color.y), channel(p.Color.z), 255));
    // Blend 0 is additive and leaves depth unwritten, and 1 is opaque and writes depth. Any other
    // value keeps whatever the previous particle set.
    if (p.Blend == 0) {
        dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        dev.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    } else if (p.Blend == 1) {
        dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        dev.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    }
    // The corner order (-,-), (-,+), (+,-), (+,+) lets a four-vertex strip cover the quad with two
    // triangles. The particle's position goes into the normal slot of every corner.
    const VertexModel v[4] = {MakeVertex(c1, c, 0, 0), MakeVertex(c2, c, 1, 0),
                              MakeVertex(c3, c, 0, 1), MakeVertex(c4, c, 1, 1)};
    dev.DrawPrimitive(D3DPT_TRIANGLESTRIP, FVF_MODEL, v, 4, 0);
}

// Must follow a BeginDraw, whose saved values are the ones written back here.
void TVorak3D_ParticleEngine::EndDraw(ISurface& surface, TVorak3D_Lights& lights) {
    IRenderDevice& dev = surface.Device();
    dev.SetRenderState(D3DRS_ALPHABLENDENABLE, SavedAlphaBlend);
    dev.SetRenderState(D3DRS_ZWRITEENABLE, SavedZWrite);
    dev.SetRenderState(D3DRS_CULLMODE, SavedCull);
    dev.SetRenderState(D3DRS_LIGHTING, SavedLighting);
    lights.SwitchInUse(true, surface);
}

}  // namespace dl2
