/*
 * Data types for skeletal models and the list that holds them. A model keeps its vertices with a
 * second base set, its polygons, its bones and its animations. Each animation is a list of key
 * frames, and each frame carries a time and a whole set of bones. TVorak3D_Models is drawn with a
 * surface, the texture cache and a render mode.
 */
#pragma once
// Skeletal models. Nothing fills the list yet; it is drawn every frame like the world.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/World.h"
#include "platform/D3DTypes.h"
#include "platform/RenderDevice.h"

namespace dl2 {

class TVorak3D_Textures;

// A bone names its parent by text but keeps its children as indices.
struct TVorak3D_Bone {
    std::string Name;
    std::string ParentName;
    int32_t Value = 0;
    std::vector<int32_t> VertexIndices;
    Vec3 Position;
    Vec3 Rotation;
    std::vector<int32_t> ChildIndices;
};

struct TVorak3D_ModelKeyFrame {
    int32_t Time = 0;
    std::vector<TVorak3D_Bone> Bones;
};

struct TVorak3D_ModelAnimation {
    std::string Name;
    std::vector<TVorak3D_ModelKeyFrame> KeyFrames;
};

struct TVorak3D_Model {
    std::string Name;
    std::vector<Vec3> Vertices;
    std::vector<Vec3> BaseVertices;
    std::vector<TVorak3D_Polygon> Polygons;
    std::vector<TVorak3D_Bone> Bones;
    std::vector<TVorak3D_ModelAnimation> Animations;
};

class TVorak3D_Models {
public:
    void Draw(ISurface& surface, TVorak3D_Textures& textures, int renderMode);

    std::vector<TVorak3D_Model> Models;
};

}  // namespace dl2
