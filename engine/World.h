#pragma once
// The world: objects made of vertices and polygons, read from the line-based map and mesh text,
// placed, swayed by waves and drawn polygon by polygon.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/D3DTypes.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RenderDevice.h"

namespace dl2 {

class TVorak3D_Textures;

struct TVorak3D_VertexRef {
    int32_t Index = 0;
    float tu = 0, tv = 0;
};

struct TVorak3D_Polygon {
    std::vector<TVorak3D_VertexRef> VertexRefs;
    int32_t TextureId = 0;
    std::string TextureName;
    bool Alpha = false;
    uint8_t Reserved = 0;
    int32_t Cull = D3DCULL_CCW;
    bool FullBright = false;
};

// The placement part of an object; the game copies it when it duplicates an object.
struct TStaticObject {
    bool IsInstance = false;
    std::string MeshName;
    std::string TextureName;
    Vec3 Scale;
    Vec3 Position;
    Vec3 Rotation;
};

struct TVorak3D_Object : TStaticObject {
    bool Visible = true;
    std::string Name;
    std::vector<Vec3> Vertices;
    std::vector<Vec3> ModelVertices;
    std::vector<Vec3> Wave;
    std::vector<TVorak3D_Polygon> Polygons;
    bool WaveOn = false;
    uint8_t WaveFlags = 0;
};

// Texture (modes 0 and 1), cull mode and additive blending of one polygon; shared with models.
void ApplyPolygonStates(IRenderDevice& dev, TVorak3D_Textures& textures,
                        const TVorak3D_Polygon& p, int renderMode);

enum class WorldSection { World, Object };

class TVorak3D_World {
public:
    // dataPath: the folder mesh file names are appended to.
    TVorak3D_World(ILog& log, Random& random, const std::string& dataPath);

    // Reads map or mesh text; a broken line is logged and skipped.
    void Parse(const std::string& text, WorldSection section);
    // Value of a mesh line: file;texture;Scale(..);Rotation(..);Pos(..); Index of the new
    // instance, or -1 (missing file, or a mesh file without exactly one object).
    int LoadMesh(const std::string& meshLine);
    int AddObject();
    int AddVertex(int object);
    int AddPolygon(int object);
    static void AddVertexRef(TVorak3D_Polygon& polygon, int vertexIndex, float tu, float tv);
    void DeleteObject(int index);
    void Clear();

    bool PlaceObject(int index);
    void SetWave(int index, float rate, float amplitude);
    void Update(float dt);
    void Draw(ISurface& surface, TVorak3D_Textures& textures, int renderMode);

    int Count() const { return int(Objects.size()); }

    Vec3 Ambient;  // r, g, b in 0..255
    std::vector<TVorak3D_Object> Objects;
    float Time = 0;
    std::string DataPath;

    // What one outermost load (a map, or a mesh with the meshes it names) may read and build,
    // roughly in bytes of memory, and how many mesh files it may open.
    static constexpr int64_t kMaxLoadBytes = int64_t(96) << 20;
    static constexpr int kMaxMeshLoads = 1000;

private:
    struct LoadBudget {
        int64_t bytes = 0;
        int loads = 0;
        bool exceeded = false;
    };
    struct LoadScope;
    // Adds to the budget; false (logged once) when it is spent.
    bool Charge(int64_t bytes);

    void ParseLine(const std::string& line, WorldSection section, int& current, int& objectLines);
    void ParseText(const std::string& text, WorldSection section, int* objectLines, int* firstObject);

    ILog& log_;
    Random& random_;
    int meshDepth_ = 0;
    int openLoads_ = 0;
    LoadBudget budget_;
};

}  // namespace dl2
