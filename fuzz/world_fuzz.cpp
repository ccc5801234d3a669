// Map and mesh text: read as a map and as a mesh file (which may name itself), moved and drawn.
#include <cstdint>
#include <string>

#include "engine/Textures.h"
#include "engine/World.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dl2;
    const std::string folder = fuzz::ScratchFolder();
    fuzz::WriteFile(folder, "Objects/Fuzz.mesh", data, size);
    MemoryLog log;
    Random random(1);
    RecordingSurface surface;
    surface.device.keepHistory = false;
    TVorak3D_Textures textures(surface, log);
    TVorak3D_World world(log, random, folder);
    const std::string text(reinterpret_cast<const char*>(data), size);
    world.Parse(text, WorldSection::World);
    world.LoadMesh("\\Objects\\Fuzz.mesh;\\T.jpg;Scale(100000,100000,100000);Rotation(0,0,0);Pos(0,0,0);");
    world.Update(16);
    for (int mode = 0; mode < 4; ++mode) world.Draw(surface, textures, mode);
    surface.device.EndScene();
    return 0;
}
