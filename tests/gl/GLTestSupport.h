#pragma once
// A real window and surface for the drawing tests, the game's camera, and pixel probes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/GLSurface.h"
#include "platform/gl/PngFile.h"

namespace dl2::gltest {

inline constexpr int kWidth = 684;
inline constexpr int kHeight = 556;

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline bool Near(const Rgb& a, const Rgb& b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

struct Frame {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    Rgb At(int x, int y) const {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    bool Lit(int x, int y) const {
        Rgb c = At(x, y);
        return c.r + c.g + c.b > 30;
    }
    int LitIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Lit(x, y);
        return n;
    }
};

// Direct3D's left-handed look-at and the engine's projection (90 degrees both ways, depth 0..1).
inline D3DMatrix LookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
    auto sub = [](Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto cross = [](Vec3 a, Vec3 b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto norm = [&](Vec3 a) {
        float l = std::sqrt(dot(a, a));
        return Vec3{a.x / l, a.y / l, a.z / l};
    };
    Vec3 z = norm(sub(at, eye)), x = norm(cross(up, z)), y = cross(z, x);
    D3DMatrix m = D3DMatrix::Identity();
    m._11 = x.x, m._12 = y.x, m._13 = z.x;
    m._21 = x.y, m._22 = y.y, m._23 = z.y;
    m._31 = x.z, m._32 = y.z, m._33 = z.z;
    m._41 = -dot(x, eye), m._42 = -dot(y, eye), m._43 = -dot(z, eye);
    return m;
}

inline D3DMatrix GameProjection() {
    D3DMatrix m;
    m._11 = m._22 = m._33 = m._34 = 2.0f;
    m._43 = -1.0001f;
    m._44 = 0;
    return m;
}

// The game's camera sees the plane x = 0 with +z to the left and +y down. These helpers take
// screen-like coordinates (sx right, sy down, in world units on that plane).
inline Vec3 OnPlane(float sx, float sy, float depthX = 0) {
    return {depthX, sy, -sx};
}

inline int PixelX(float sx, float depthX = 0) {
    return int(std::floor((sx / (500 - depthX) + 1) / 2 * kWidth));
}
inline int PixelY(float sy, float depthX = 0) {
    return int(std::floor((sy / (500 - depthX) + 1) / 2 * kHeight));
}

inline VertexWorld V(Vec3 p, float tu = 0, float tv = 0) {
    return VertexWorld{p.x, p.y, p.z, 0, 0, 0, tu, tv, tu, tv, 0, 0};
}

// A square facing the camera in the engine's strip order: bottom-left, bottom-right, top-left,
// top-right (as seen on the screen), texture top-left at the top-left.
inline std::vector<VertexWorld> Square(float sx, float sy, float half, float depthX = 0) {
    return {V(OnPlane(sx - half, sy + half, depthX), 0, 1), V(OnPlane(sx + half, sy + half, depthX), 1, 1),
            V(OnPlane(sx - half, sy - half, depthX), 0, 0), V(OnPlane(sx + half, sy - half, depthX), 1, 0)};
}

inline uint32_t Rgb24(int r, int g, int b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

inline std::string PicturePath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(DL2_BIN_DIR).parent_path() / "gl-pictures";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
}

// One window with its surface, set up as the engine sets it up: camera, white material, lighting
// on, ambient white, culling off so each test states the culling it wants.
class GLSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<GLTestWindow>(kWidth, kHeight);
        if (!window_->ok()) GTEST_SKIP() << "no OpenGL display: " << window_->error();
        surface_ = std::make_unique<GLSurface>(window_->window());
        surface_->Initialize();
        IRenderDevice& d = Device();
        d.SetViewport(D3DViewport{0, 0, uint32_t(kWidth), uint32_t(kHeight), 0, 1});
        D3DMaterial m;
        m.diffuse = m.ambient = {1, 1, 1, 0};
        d.SetMaterial(m);
        d.SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d.SetTransform(D3DTS_VIEW, LookAtLH({500, 0, 0}, {490, 0, 0}, {0, -1, 0}));
        d.SetTransform(D3DTS_PROJECTION, GameProjection());
    }
    void TearDown() override {
        surface_.reset();
        window_.reset();
    }

    IRenderDevice& Device() { return surface_->Device(); }

    void BeginFrame() {
        Device().Clear(0, 0, kWidth, kHeight, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        Device().BeginScene();
    }
    void Draw(const std::vector<VertexWorld>& strip) {
        Device().DrawPrimitive(D3DPT_TRIANGLESTRIP, FVF_WORLD, strip.data(), uint32_t(strip.size()), 0);
    }
    // Ends the scene, presents it and reads back what was presented; optionally keeps a picture.
    Frame Present(const std::string& pictureName = "") {
        Device().EndScene();
        surface_->Flip();
        Frame f;
        EXPECT_TRUE(surface_->ReadLastFrame(f.rgba, f.width, f.height));
        if (!pictureName.empty()) {
            EXPECT_TRUE(surface_->SaveScreenshot(PicturePath(pictureName)));
        }
        return f;
    }

    std::unique_ptr<GLTestWindow> window_;
    std::unique_ptr<GLSurface> surface_;
};

}  // namespace dl2::gltest
