#pragma once
// The drawing boundary of the engine: a device with Direct3D 7 semantics, the drawing surface that
// owns it and the surface's 2D canvas. Implemented over OpenGL and by a recording device for tests.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/D3DTypes.h"

namespace dl2 {

// Opaque texture made by the device from RGBA pixels; 0 is "no texture".
using TextureHandle = uint32_t;

class IRenderDevice {
public:
    virtual ~IRenderDevice() = default;

    // flags: D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER; colour 0x00RRGGBB.
    virtual void Clear(int x, int y, int width, int height, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void SetTransform(uint32_t state, const D3DMatrix& m) = 0;
    virtual void SetViewport(const D3DViewport& vp) = 0;
    virtual void SetMaterial(const D3DMaterial& m) = 0;
    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(uint32_t state) = 0;
    virtual void SetTexture(uint32_t stage, TextureHandle texture) = 0;
    virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual void SetLight(uint32_t index, const D3DLight& light) = 0;
    virtual void LightEnable(uint32_t index, bool enable) = 0;
    // primitiveType D3DPT_TRIANGLESTRIP; fvf FVF_WORLD (VertexWorld) or FVF_MODEL (VertexModel).
    virtual void DrawPrimitive(uint32_t primitiveType, uint32_t fvf, const void* vertices,
                               uint32_t vertexCount, uint32_t flags) = 0;

    // Texture storage (the image list's job): rgba is width*height*4 bytes, top row first.
    virtual TextureHandle CreateTexture(int width, int height, const uint8_t* rgba) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
};

// Colours on the canvas are Windows colour values: 0x00BBGGRR.
inline constexpr uint32_t CanvasRGB(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

enum class BrushStyle { Solid, Clear };

// 2D drawing on the back buffer after the 3D scene. Sizes are points at 96 dots per inch.
class ICanvas {
public:
    virtual ~ICanvas() = default;
    virtual void SetFontName(const std::string& faceName) = 0;
    virtual void SetFontSize(int points) = 0;
    virtual void SetFontColor(uint32_t color) = 0;
    virtual void SetFontBold(bool bold) = 0;
    virtual std::string FontName() const = 0;
    virtual int FontSize() const = 0;
    virtual void SetBrushStyle(BrushStyle style) = 0;
    virtual void SetBrushColor(uint32_t color) = 0;
    virtual void SetPenColor(uint32_t color) = 0;
    virtual void SetPenWidth(int width) = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    // Text at (x, y) clipped to the rectangle.
    virtual void TextRect(int left, int top, int right, int bottom, int x, int y,
                          const std::string& text) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Release() = 0;
    // Makes a font file known under a face name (what registering a font with the system did).
    virtual void RegisterFont(const std::string& faceName, const std::string& file, bool bold) = 0;
};

// The drawing surface on the game window.
class ISurface {
public:
    virtual ~ISurface() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool CanDraw() const = 0;
    virtual bool HasZBuffer() const = 0;
    virtual void Flip() = 0;
    // Re-creates the device (display-mode switch); fires the events below.
    virtual void Initialize() = 0;
    virtual void Finalize() = 0;
    virtual IRenderDevice& Device() = 0;
    virtual ICanvas& Canvas() = 0;
    // Writes the last presented frame as a PNG; false when there is none or writing failed.
    virtual bool SaveScreenshot(const std::string& pngPath) = 0;
    // Whether each presented frame is kept for SaveScreenshot; keeping it costs a read-back.
    virtual void KeepFrames(bool keep) {}
    // Names used by the engine's creation log line.
    virtual std::string OwnerName() const { return "MainForm"; }
    virtual std::string Name() const { return "DXDraw"; }

    std::function<void()> OnInitialize;
    std::function<void()> OnFinalize;
};

}  // namespace dl2
