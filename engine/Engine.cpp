/*
 * Runs the 3D part of a frame. The engine owns the world, the model list, the texture cache and
 * the actors. Each Render sets the camera matrices, updates and draws the world, draws the models,
 * then draws every particle with its own texture and ages them. The surface calls
 * SurfaceInitialize back to set the viewport, material and ambient, and the destructor unhooks
 * those callbacks. LoadLevel parses a map into the world and then turns every texture name into a
 * cache id; UnloadLevel clears the world, textures, particles and lights.
 */
#include "engine/Engine.h"

#include <cmath>

#include "engine/Models.h"
#include "engine/Textures.h"
#include "engine/V3DActors.h"
#include "engine/V3DMath.h"
#include "engine/World.h"
#include "platform/DataPath.h"

namespace dl2 {

namespace {

// A zero vector comes back unchanged rather than dividing by zero.
Vec3 Normalize(const Vec3& v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0) return v;
    return {v.x / len, v.y / len, v.z / len};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// The axes go into the columns and the translation row is minus each axis dotted with the eye; z
// points from eye to target, left-handed.
D3DMatrix D3DXMatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    const Vec3 z = Normalize(VectorSub(at, eye));
    const Vec3 x = Normalize(Cross(up, z));
    // z and x are already unit and perpendicular, so y needs no normalising.
    const Vec3 y = Cross(z, x);
    D3DMatrix m;
    m._11 = x.x; m._12 = y.x; m._13 = z.x; m._14 = 0;
    m._21 = x.y; m._22 = y.y; m._23 = z.y; m._24 = 0;
    m._31 = x.z; m._32 = y.z; m._33 = z.z; m._34 = 0;
    m._41 = -Dot(x, eye); m._42 = -Dot(y, eye); m._43 = -Dot(z, eye); m._44 = 1;
    return m;
}

D3DMatrix D3DXMatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    // With fovY = π/2, tan(π/4) = 1 and yScale = 1. With zn = 1 and zf = 10000, _33 = 10000/9999 ≈
    // 1.0001 and _43 ≈ −1.0001.
    const float yScale = 1.0f / std::tan(fovY / 2);
    const float xScale = yScale / aspect;
    D3DMatrix m;
    m._11 = xScale;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1;
    m._43 = -zn * zf / (zf - zn);
    m._44 = 0;
    return m;
}

TVorak3D_ENGINE::TVorak3D_ENGINE(ISurface& surface, const std::string& dataPath, ILog& log,
                                 Random& random)
    : Log(log), Rng(random) {
    DXDraw = &surface;
    // The callback captures this; the destructor clears it.
    surface.OnInitialize = [this] { SurfaceInitialize(); };
    surface.OnFinalize = [] {};
    DataPath = dataPath;
    Log.AddDetail("Engine object created " + surface.OwnerName() + "." + surface.Name());
    Log.AddLine("Initializing Vorak3D");
    Log.AddLine("   Version : V 0.3 BETA");
    // The world shares the engine's log, random source and data path.
    World = std::make_unique<TVorak3D_World>(log, random, DataPath);
    Models = std::make_unique<TVorak3D_Models>();
    Textures = std::make_unique<TVorak3D_Textures>(surface, log);
    Actors = std::make_unique<TVorak3D_Actors>();
    CameraPos = Vec3(0, 0, 10);
}

TVorak3D_ENGINE::~TVorak3D_ENGINE() {
    // The surface may outlive the engine; it must not call back into it.
    if (DXDraw) {
        DXDraw->OnInitialize = nullptr;
        DXDraw->OnFinalize = nullptr;
    }
}

void TVorak3D_ENGINE::ClearFrame() {
    uint32_t flags = D3DCLEAR_TARGET;
    // The depth buffer is cleared only when the surface has one; colour clears to 0 and depth to
    // 1.
    if (DXDraw->HasZBuffer()) flags |= D3DCLEAR_ZBUFFER;
    DXDraw->Device().Clear(0, 0, DXDraw->Width(), DXDraw->Height(), flags, 0, 1.0f, 0);
}

void TVorak3D_ENGINE::BeginScene() { DXDraw->Device().BeginScene(); }

void TVorak3D_ENGINE::EndScene() { DXDraw->Device().EndScene(); }

void TVorak3D_ENGINE::Flip() { DXDraw->Flip(); }

void TVorak3D_ENGINE::SetupCamera() {
    // The target lies 10 units away from the camera. With yaw and pitch both 0, it is CameraPos −
    // (10, 0, 0), so the camera looks along −x.
    const float cy = std::cos(CameraYaw), sy = std::sin(CameraYaw);
    const float cp = std::cos(CameraPitch), sp = std::sin(CameraPitch);
    const Vec3 target(CameraPos.x - 10 * cy * cp, CameraPos.y - 10 * sp, CameraPos.z - 10 * sy * cp);
    const D3DMatrix view = D3DXMatrixLookAtLH(CameraPos, target, Vec3(0, -1, 0));
    DXDraw->Device().SetTransform(D3DTS_VIEW, view);
    D3DMatrix proj = D3DXMatrixPerspectiveFovLH(3.1415927f / 2, 1.0f, 1.0f, 10000.0f);
    // A 90 degree view both ways whatever the window's shape, and no far plane in reach.
    proj._11 = proj._22 = proj._33 = proj._34 = 2.0f;
    DXDraw->Device().SetTransform(D3DTS_PROJECTION, proj);
}

void TVorak3D_ENGINE::Render(float dt) {
    // The last frame's last texture may still be bound: the first "none" must really unbind it.
    Textures->ForgetBinding();
    SetupCamera();
    // The world is updated before it is drawn, so the frame shows the state after dt.
    World->Update(dt);
    World->Draw(*DXDraw, *Textures, RenderMode);
    Models->Draw(*DXDraw, *Textures, RenderMode);
    TVorak3D_ParticleEngine& particles = *Actors->ParticleEngine;
    particles.BeginDraw(*DXDraw, *Actors->Lights);
    for (size_t i = 0; i < particles.Particles.size(); ++i) {
        // Each particle binds its own texture id before it is drawn.
        Textures->SelectTexture(particles.Particles[i].TextureId);
        particles.DrawParticle(*DXDraw, int(i), CameraPos, CameraYaw, CameraPitch);
    }
    particles.EndDraw(*DXDraw, *Actors->Lights);
    // Particles age after drawing, so a new particle is first drawn as it was spawned.
    particles.Update(dt);
}

void TVorak3D_ENGINE::SetRenderMode(int mode) {
    // An out-of-range mode only sets RenderMode to 0 and returns before the fill-mode call.
    if (mode < 0 || mode > 3) {
        RenderMode = 0;
        return;
    }
    RenderMode = mode;
    // Only mode 2 draws wireframe; modes 0, 1 and 3 draw solid.
    DXDraw->Device().SetRenderState(D3DRS_FILLMODE, mode == 2 ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

void TVorak3D_ENGINE::SetAmbientColor(int r, int g, int b) {
    World->Ambient = Vec3(float(r), float(g), float(b));
}

void TVorak3D_ENGINE::LoadLevel(const std::string& fileName) {
    // The name is resolved against DataPath, and the log message repeats the name as given.
    const std::string path = ResolveFullPath(DataPath, fileName);
    std::string text;
    if (!FileExists(path) || !ReadWholeFile(path, text)) {
        Log.AddLine("Unable to find map: " + fileName);
        return;
    }
    World->Parse(text, WorldSection::World);
    // Texture ids come after Parse, once the world's polygons and names exist.
    ResolveTextures();
    Log.AddLine("Level loaded: " + fileName);
}

void TVorak3D_ENGINE::ResolveTextures() {
    for (auto& o : World->Objects) {
        const int id = Textures->LoadTexture(DataPath, o.TextureName);
        for (auto& p : o.Polygons)
            p.TextureId = o.IsInstance ? id : Textures->LoadTexture(DataPath, p.TextureName);
    }
    for (auto& m : Models->Models)
        for (auto& p : m.Polygons) p.TextureId = Textures->LoadTexture(DataPath, p.TextureName);
}

void TVorak3D_ENGINE::UnloadLevel() {
    // World, textures, particles, then lights, each emptied in turn.
    World->Clear();
    Textures->UnloadAll();
    Actors->ParticleEngine->ClearParticles();
    Actors->Lights->RemoveAll(*DXDraw);
}

void TVorak3D_ENGINE::SurfaceInitialize() {
    IRenderDevice& dev = DXDraw->Device();
    D3DViewport vp;
    vp.X = 0;
    vp.Y = 0;
    // The viewport covers the whole surface, with depth from 0 to 1.
    vp.Width = uint32_t(DXDraw->Width());
    vp.Height = uint32_t(DXDraw->Height());
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    dev.SetViewport(vp);
    D3DMaterial mat;
    mat.diffuse = D3DColorValue{1, 1, 1, 0};
    mat.ambient = D3DColorValue{1, 1, 1, 0};
    dev.SetMaterial(mat);
    dev.SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
}

}  // namespace dl2
