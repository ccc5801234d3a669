#pragma once
// The 2D canvas over the back buffer: Windows-style text (SDL2_ttf at 96 dpi) and rectangles,
// queued and drawn over the 3D frame when released or at the flip.
#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/RenderDevice.h"

namespace dl2 {

class GLDevice;

class GLCanvas : public ICanvas {
public:
    // The device's context must be current.
    GLCanvas(GLDevice& device, int width, int height);
    ~GLCanvas() override;
    GLCanvas(const GLCanvas&) = delete;
    GLCanvas& operator=(const GLCanvas&) = delete;

    void SetFontName(const std::string& faceName) override { fontName_ = faceName; }
    void SetFontSize(int points) override { fontSize_ = points; }
    void SetFontColor(uint32_t color) override { fontColor_ = color; }
    void SetFontBold(bool bold) override { fontBold_ = bold; }
    std::string FontName() const override { return fontName_; }
    int FontSize() const override { return fontSize_; }
    void SetBrushStyle(BrushStyle style) override { brushStyle_ = style; }
    void SetBrushColor(uint32_t color) override { brushColor_ = color; }
    void SetPenColor(uint32_t color) override { penColor_ = color; }
    void SetPenWidth(int width) override { penWidth_ = width; }
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void TextRect(int left, int top, int right, int bottom, int x, int y,
                  const std::string& text) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Release() override { Flush(); }
    void RegisterFont(const std::string& faceName, const std::string& file, bool bold) override;

    // Draws what was queued, on top of whatever the device drew.
    void Flush();
    // Once per presented frame: forgets text pictures that were not drawn for a while.
    void EndFrame();
    void SetSize(int width, int height);

    size_t CachedTexts() const { return texts_.size(); }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    struct Item {
        uint32_t texture;
        size_t first;  // six vertices
    };
    struct Clip {
        int left, top, right, bottom;
    };
    struct TextPicture {
        uint32_t texture = 0;
        // The inked part of the rendered line, from its top-left corner.
        int left = 0, top = 0, width = 0, height = 0;
        uint64_t lastUsed = 0;
    };
    struct FontFile {
        std::string face, file;
        bool bold;
    };

    TTF_Font* CurrentFont();
    const TextPicture* Picture(TTF_Font* font, const std::string& text);
    void Quad(uint32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, uint32_t color, const Clip* clip);
    void Fill(int left, int top, int right, int bottom, uint32_t color, const Clip* clip = nullptr);
    void DrawText(int x, int y, const std::string& text, const Clip* clip);

    GLDevice& device_;
    int width_, height_;
    bool ttfReady_ = false;
    uint32_t program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    int screenUniform_ = -1;

    std::string fontName_ = "MS Sans Serif";
    int fontSize_ = 8;
    uint32_t fontColor_ = 0;
    bool fontBold_ = false;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    uint32_t brushColor_ = 0xFFFFFF;
    uint32_t penColor_ = 0;
    int penWidth_ = 1;

    std::vector<FontFile> fontFiles_;
    // Opened fonts by file, size and synthetic bold; null remembers a file that does not open.
    std::map<std::tuple<std::string, int, bool>, TTF_Font*> fonts_;
    std::unordered_map<std::string, TextPicture> texts_;
    uint64_t frame_ = 0;

    std::vector<Vertex> vertices_;
    std::vector<Item> items_;
};

}  // namespace dl2
