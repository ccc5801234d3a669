#pragma once
// Value types of the render device, laid out and numbered as the Direct3D 7 device the engine was
// written against, so engine code passes exactly the states and values it always did.
#include <cstdint>

namespace dl2 {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// Row-vector convention: a point p is transformed as p * M; _41.._43 hold the translation.
struct D3DMatrix {
    float _11 = 0, _12 = 0, _13 = 0, _14 = 0;
    float _21 = 0, _22 = 0, _23 = 0, _24 = 0;
    float _31 = 0, _32 = 0, _33 = 0, _34 = 0;
    float _41 = 0, _42 = 0, _43 = 0, _44 = 0;
    static D3DMatrix Identity() {
        D3DMatrix m;
        m._11 = m._22 = m._33 = m._44 = 1;
        return m;
    }
    float* data() { return &_11; }
    const float* data() const { return &_11; }
};

struct D3DViewport {
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0, MaxZ = 1;
};

struct D3DColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct D3DMaterial {
    D3DColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

enum D3DLightType : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

struct D3DLight {
    uint32_t type = D3DLIGHT_POINT;
    D3DColorValue diffuse, specular, ambient;
    Vec3 position, direction;
    float range = 0, falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};

// Transform state types.
enum : uint32_t { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

// Render states the engine uses.
enum : uint32_t {
    D3DRS_FILLMODE = 8,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
};
enum : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : uint32_t { D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2 };
enum : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// Texture stage states.
enum : uint32_t { D3DTSS_COLOROP = 1, D3DTSS_MAGFILTER = 16, D3DTSS_MINFILTER = 17 };
enum : uint32_t { D3DTOP_DISABLE = 1 };
enum : uint32_t { D3DTFG_POINT = 1, D3DTFG_LINEAR = 2, D3DTFG_FLATCUBIC = 3, D3DTFN_ANISOTROPIC = 3 };

enum : uint32_t { D3DPT_TRIANGLESTRIP = 5 };
enum : uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2 };

// Vertex formats: position, normal and three texture pairs (world polygons) or one pair.
enum : uint32_t { FVF_WORLD = 0x312, FVF_MODEL = 0x112 };

struct VertexWorld {  // 48 bytes, format 0x312
    float x, y, z;
    float nx, ny, nz;
    float tu1, tv1, tu2, tv2, tu3, tv3;
};
static_assert(sizeof(VertexWorld) == 48);

struct VertexModel {  // 32 bytes, format 0x112
    float x, y, z;
    float nx, ny, nz;
    float tu, tv;
};
static_assert(sizeof(VertexModel) == 32);

}  // namespace dl2
