#pragma once
// A drawing surface that draws nothing: it keeps every device and canvas call in order, with its
// arguments, and the device state they leave. Used by tests and by headless runs.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"

namespace dl2 {

enum class DeviceOp {
    Clear,
    BeginScene,
    EndScene,
    SetTransform,
    SetViewport,
    SetMaterial,
    SetRenderState,
    SetTexture,
    SetTextureStageState,
    SetLight,
    LightEnable,
    DrawPrimitive,
    CreateTexture,
    ReleaseTexture,
    Count
};

struct DeviceCall {
    DeviceOp op = DeviceOp::Clear;
    // Clear: a..d = x, y, width, height; flags in e, colour in f.
    // SetTransform: a = state; SetRenderState: a = state, b = value; SetTexture: a = stage, b =
    // texture; SetTextureStageState: a = stage, b = type, c = value; SetLight / LightEnable: a =
    // index, b = enable; DrawPrimitive: a = type, b = fvf, c = count, d = flags;
    // CreateTexture: a = handle, b = width, c = height; ReleaseTexture: a = handle.
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    float z = 0;
    D3DMatrix matrix;
    D3DViewport viewport;
    D3DMaterial material;
    D3DLight light;
    std::vector<VertexWorld> worldVertices;  // DrawPrimitive with FVF_WORLD
    std::vector<VertexModel> modelVertices;  // DrawPrimitive with FVF_MODEL
};

class RecordingDevice : public IRenderDevice {
public:
    RecordingDevice();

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

    // Ends the frame: unless keepHistory, the calls move into lastFrame.
    void EndFrame();
    // Forgets recorded calls and counts (the state stays).
    void ClearRecord();
    // Calls of one kind in the current list, in order.
    std::vector<const DeviceCall*> CallsOf(DeviceOp op) const;
    uint64_t Count(DeviceOp op) const { return counts[size_t(op)]; }

    // When set, calls are only counted and the state kept; nothing is recorded.
    bool countOnly = false;
    bool keepHistory = false;

    std::vector<DeviceCall> calls;
    std::vector<DeviceCall> lastFrame;
    std::array<uint64_t, size_t(DeviceOp::Count)> counts{};
    uint64_t drawnVertices = 0;
    uint64_t frames = 0;

    // Current state.
    std::map<uint32_t, uint32_t> renderStates;
    std::map<uint32_t, TextureHandle> textures;  // by stage
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> stageStates;
    std::map<uint32_t, D3DLight> lights;
    std::set<uint32_t> enabledLights;
    std::map<uint32_t, D3DMatrix> transforms;
    D3DViewport viewport;
    D3DMaterial material;
    bool inScene = false;

    struct TextureInfo {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    std::map<TextureHandle, TextureInfo> liveTextures;
    // Keep the pixels of created textures (tests look at them); off for long runs.
    bool keepPixels = true;

private:
    DeviceCall& Record(DeviceOp op);
    DeviceCall scratch_;
    TextureHandle nextTexture_ = 1;
};

struct CanvasCall {
    enum Op { TextOut, TextRect, Rectangle, Release } op = TextOut;
    int x = 0, y = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
    std::string fontName;
    int fontSize = 0;
    uint32_t fontColor = 0;
    bool fontBold = false;
    BrushStyle brushStyle = BrushStyle::Solid;
    uint32_t brushColor = 0;
    uint32_t penColor = 0;
};

class RecordingCanvas : public ICanvas {
public:
    void SetFontName(const std::string& faceName) override { fontName = faceName; }
    void SetFontSize(int points) override { fontSize = points; }
    void SetFontColor(uint32_t color) override { fontColor = color; }
    void SetFontBold(bool bold) override { fontBold = bold; }
    std::string FontName() const override { return fontName; }
    int FontSize() const override { return fontSize; }
    void SetBrushStyle(BrushStyle style) override { brushStyle = style; }
    void SetBrushColor(uint32_t color) override { brushColor = color; }
    void SetPenColor(uint32_t color) override { penColor = color; }
    void SetPenWidth(int width) override { penWidth = width; }
    void TextOut(int x, int y, const std::string& text) override;
    // Rough and deterministic: 0.6 of the pixel size per character; height is the pixel size.
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void TextRect(int left, int top, int right, int bottom, int x, int y,
                  const std::string& text) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Release() override;
    void RegisterFont(const std::string& faceName, const std::string& file, bool bold) override {
        registeredFonts.push_back(faceName);
    }

    void EndFrame();

    std::string fontName = "Arial";
    int fontSize = 10;
    uint32_t fontColor = 0;
    bool fontBold = false;
    BrushStyle brushStyle = BrushStyle::Solid;
    uint32_t brushColor = 0xFFFFFF;
    uint32_t penColor = 0;
    int penWidth = 1;
    bool countOnly = false;
    bool keepHistory = false;
    std::vector<CanvasCall> calls;
    std::vector<CanvasCall> lastFrame;
    std::vector<std::string> registeredFonts;
    uint64_t textCount = 0;

private:
    CanvasCall Make(CanvasCall::Op op) const;
};

class RecordingSurface : public ISurface {
public:
    RecordingSurface(int width = 684, int height = 556) : width(width), height(height) {}

    int Width() const override { return width; }
    int Height() const override { return height; }
    bool CanDraw() const override { return canDraw; }
    bool HasZBuffer() const override { return zBuffer; }
    void Flip() override;
    void Initialize() override;
    void Finalize() override;
    IRenderDevice& Device() override { return device; }
    ICanvas& Canvas() override { return canvas; }
    bool SaveScreenshot(const std::string& pngPath) override { return false; }

    // Both the device and the canvas keep everything (true) or only the last frame (false).
    void SetKeepHistory(bool keep);
    // Only counts calls: for benchmarks and long runs.
    void SetCountOnly(bool countOnly);

    int width, height;
    bool canDraw = true;
    bool zBuffer = true;
    uint64_t flips = 0;
    RecordingDevice device;
    RecordingCanvas canvas;
};

}  // namespace dl2
