#pragma once
// Vorak3D: the root of the engine. Owns the texture cache, the world, the model list and the actors
// holder (particles, lights); sets up camera and projection and draws the 3D part of each frame.
#include <memory>
#include <string>

#include "platform/D3DTypes.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RenderDevice.h"

namespace dl2 {

class TVorak3D_Textures;
class TVorak3D_World;
class TVorak3D_Models;
class TVorak3D_Actors;

class TVorak3D_ENGINE {
public:
    // Creation writes the engine's log lines and hooks SurfaceInitialize to the surface.
    TVorak3D_ENGINE(ISurface& surface, const std::string& dataPath, ILog& log, Random& random);
    ~TVorak3D_ENGINE();

    void ClearFrame();
    void BeginScene();
    void Render(float dt);
    void EndScene();
    void Flip();
    void SetRenderMode(int mode);
    void SetAmbientColor(int r, int g, int b);
    void LoadLevel(const std::string& fileName);
    void ResolveTextures();
    void UnloadLevel();
    void SurfaceInitialize();
    void SetupCamera();

    int RenderMode = 0;
    Vec3 CameraPos{0, 0, 10};
    float CameraYaw = 0;
    float CameraPitch = 0;
    std::string DataPath;
    std::unique_ptr<TVorak3D_Textures> Textures;
    ISurface* DXDraw = nullptr;
    std::unique_ptr<TVorak3D_World> World;
    std::unique_ptr<TVorak3D_Models> Models;
    std::unique_ptr<TVorak3D_Actors> Actors;

    ILog& Log;
    Random& Rng;
};

// The two D3DX helpers the camera relies on, left-handed as Direct3D has them.
D3DMatrix D3DXMatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
D3DMatrix D3DXMatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf);

}  // namespace dl2
