#pragma once
// The render device over OpenGL 3.3 core: Direct3D 7 semantics as the engine uses them, drawn by
// two small shader programs (with and without a texture) that stand in for the fixed-function
// pipeline.
#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/RenderDevice.h"

namespace dl2 {

// Device states by number: a flat table for the small numbers Direct3D uses (the hot path looks
// them up many times per frame), a map beyond. Unset states read 0.
class StateTable {
public:
    uint32_t Get(uint64_t key) const {
        if (key < kFlat) return flat_[key];
        auto it = rest_.find(key);
        return it == rest_.end() ? 0 : it->second;
    }
    // False when the state already had this value.
    bool Set(uint64_t key, uint32_t value) {
        uint32_t& slot = key < kFlat ? flat_[key] : rest_[key];
        if (slot == value) return false;
        slot = value;
        return true;
    }

private:
    static constexpr uint64_t kFlat = 512;
    std::array<uint32_t, kFlat> flat_{};
    std::unordered_map<uint64_t, uint32_t> rest_;
};

class GLDevice : public IRenderDevice {
public:
    // Light slots; every enabled one lights.
    static constexpr uint32_t kLightSlots = 101;

    // The context must be current; the device keeps using it.
    GLDevice(SDL_Window* window, SDL_GLContext context, int width, int height);
    ~GLDevice() override;
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    void Clear(int x, int y, int width, int height, uint32_t flags, uint32_t color, float z,
               uint32_t stencil) override;
    void BeginScene() override;
    void EndScene() override;
    void SetTransform(uint32_t state, const D3DMatrix& m) override;
    void SetViewport(const D3DViewport& vp) override;
    void SetMaterial(const D3DMaterial& m) override;
    void SetRenderState(uint32_t state, uint32_t value) override;
    uint32_t GetRenderState(uint32_t state) override;
    void SetTexture(uint32_t stage, TextureHandle texture) override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    void SetLight(uint32_t index, const D3DLight& light) override;
    void LightEnable(uint32_t index, bool enable) override;
    void DrawPrimitive(uint32_t primitiveType, uint32_t fvf, const void* vertices,
                       uint32_t vertexCount, uint32_t flags) override;
    TextureHandle CreateTexture(int width, int height, const uint8_t* rgba) override;
    void ReleaseTexture(TextureHandle texture) override;

    // Draws what is batched. Everything that changes what a batch would look like calls it.
    void Flush();
    // Someone else (the canvas) changed GL state in this context: set ours again before drawing.
    void InvalidateGLState() { glDirty_ = true; }
    // The drawable size changed; the viewport becomes the whole surface.
    void SetSurfaceSize(int width, int height);
    void MakeCurrent();

    // Counters for tests and benchmarks: GL draw calls and strips since creation, and the
    // triangles that went to GL (the rest were off screen or facing away).
    uint64_t GLDrawCalls() const { return glDrawCalls_; }
    uint64_t StripsDrawn() const { return stripsDrawn_; }
    uint64_t TrianglesSent() const { return trianglesSent_; }
    uint64_t TrianglesDropped() const { return trianglesDropped_; }

private:
    struct StreamVertex {
        float x, y, z;
        float u, v;
        float ar, ag, ab;  // ambient term of the lit colour, so ambient changes need no flush
    };
    struct LightSlot {
        D3DLight light;
        bool set = false;
        bool enabled = false;
    };

    struct Uniforms {
        int worldViewProj, world, lighting, lightCount, directional, diffuseAlpha, texture;
    };
    struct Program {
        uint32_t id = 0;
        Uniforms u{};
        uint64_t transformSerial = ~uint64_t(0), lightingSerial = ~uint64_t(0);
        int lightCount = -1;
    };
    struct PointLight {
        float pos[4], color[4], atten[4];  // atten: a0, a1, a2, range
    };
    static constexpr uint32_t kLightsBinding = 0;  // the Lights block's binding point
    static constexpr size_t kLightsBlockBytes = 16 * 3 * kLightSlots;
    static constexpr size_t kLightsRingBlocks = 64;
    struct TextureInfo {
        int width = 0, height = 0, levels = 1;
        int baseLevel = 0;  // as last set on the GL texture
    };
    struct ClipVertex {
        float x, y, z, w;
    };

    void ApplyGLState();
    void ApplySampler();
    void GatherLighting();
    void SelectLights();
    void BindLights();
    void UpdateAmbientTerm();
    void UseProgram(Program& program);
    int BuildTriangles(size_t base, const TextureInfo* mips);
    void SetBaseLevel(TextureInfo& info, int level);
    bool SameTransform(const D3DMatrix& a, const D3DMatrix& b) const;

    SDL_Window* window_;
    SDL_GLContext context_;
    int surfaceWidth_, surfaceHeight_;

    Program programs_[2];  // untextured, textured
    uint32_t currentProgram_ = 0;
    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0, sampler_ = 0;
    size_t iboCapacity_ = 0, iboUsed_ = 0;  // in bytes
    uint32_t lightsUbo_ = 0;
    size_t lightsStride_ = 0, lightsRingBytes_ = 0, lightsUsed_ = 0, lightsOffset_ = 0;  // bytes
    std::vector<uint32_t> indices_;
    std::vector<ClipVertex> clip_;
    size_t vboCapacity_ = 0;  // in vertices
    size_t vboUsed_ = 0;
    float maxAnisotropy_ = 0;  // 0: the extension is missing

    std::vector<StreamVertex> pending_;
    std::vector<int> firsts_;
    std::vector<int> counts_;

    StateTable renderStates_;
    StateTable stageStates_;  // key: StageKey(stage, type)
    static uint64_t StageKey(uint32_t stage, uint32_t type) {
        return stage < 8 && type < 64 ? stage * 64 + type : 512 + (uint64_t(stage) << 32 | type);
    }
    D3DMatrix world_ = D3DMatrix::Identity(), view_ = D3DMatrix::Identity(),
              projection_ = D3DMatrix::Identity(), worldViewProj_ = D3DMatrix::Identity();
    uint64_t transformSerial_ = 0, lightingSerial_ = 0;
    // Lighting uniforms as the programs get them.
    bool lightingOn_ = true;
    std::vector<PointLight> pointLights_;  // every enabled point light, lowest slot first
    std::vector<int> batchLights_;         // those reaching the batch (indices into pointLights_)
    std::vector<int> boundLights_;         // those in the bound block
    uint64_t boundSerial_ = ~uint64_t(0);  // lightingSerial_ of the bound block
    std::array<float, 3> directional_{};
    D3DViewport viewport_;
    D3DMaterial material_;
    std::array<LightSlot, kLightSlots> lights_{};
    TextureHandle texture_ = 0;
    bool textured_ = false;  // the batch samples texture_
    std::unordered_map<TextureHandle, TextureInfo> textures_;
    float ambientTerm_[3] = {0, 0, 0};

    bool glDirty_ = true, samplerDirty_ = true, transformDirty_ = true, lightingDirty_ = true;
    uint64_t glDrawCalls_ = 0, stripsDrawn_ = 0, trianglesSent_ = 0, trianglesDropped_ = 0;
};

}  // namespace dl2
