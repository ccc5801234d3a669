/*
 * Provides the 2D canvas over OpenGL, sharing the context with a GLDevice. Fills, frame edges and
 * text all become textured quads in one vertex list, with a per-texture run list. Flush draws them
 * in call order after the device has flushed its own 3D work. Text is rendered through SDL_ttf
 * into alpha-only textures, cached by font and string. Fonts are chosen from the registered files.
 * EndFrame flushes the batch and, every 64 frames, frees pictures left unused.
 */
#include "platform/gl/GLCanvas.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "platform/gl/GLDevice.h"
#include "platform/gl/GLShader.h"

namespace dl2 {

namespace {

// Positions are in window pixels with y growing downward. x=0 maps to -1, x=width to +1, y=0 to +1
// and y=height to -1.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
    vUV = aUV;
    vColor = aColor;
}
)";

// The vertex colour tints the texel. A white texel with full alpha gives the plain colour, and
// text supplies its alpha as coverage.
const char* kFragmentShader = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUV);
}
)";

// Text pictures are coverage only; the swizzle makes them white with that coverage as alpha.
uint32_t CoverageTexture(int width, int height, const uint8_t* coverage) {
    // The previous binding on unit 0 is not restored, so callers must invalidate the device's GL
    // state cache afterwards.
    GLuint name = 0;
    glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are one byte per pixel, so odd widths need alignment 1. The default of 4 is put back
    // for later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return name;
}

// A picture is freed once frame_ passes lastUsed+120. Since the check runs every 64 frames, an
// idle picture lives between 121 and about 184 frames.
constexpr uint64_t kKeepUnusedFrames = 120;

}  // namespace

GLCanvas::GLCanvas(GLDevice& device, int width, int height)
    : device_(device), width_(width), height_(height) {
    // If SDL_ttf fails to start, CurrentFont always returns null and text calls draw and measure
    // nothing.
    ttfReady_ = TTF_Init() == 0;
    program_ = BuildGLProgram(kVertexShader, kFragmentShader, "canvas");
    screenUniform_ = glGetUniformLocation(program_, "uScreen");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Colour is four normalised bytes, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    const uint8_t full = 255;
    // A single fully covered texel: sampling it always returns opaque white, so Fill quads show
    // just their vertex colour.
    white_ = CoverageTexture(1, 1, &full);
    // The program, VAO and buffer bindings changed outside the device's knowledge.
    device_.InvalidateGLState();
}

GLCanvas::~GLCanvas() {
    // The context must be current before any GL object is deleted.
    device_.MakeCurrent();
    for (auto& [key, picture] : texts_) {
        GLuint name = picture.texture;
        if (name) glDeleteTextures(1, &name);
    }
    GLuint white = white_;
    glDeleteTextures(1, &white);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    // TTF_Quit only balances a successful TTF_Init.
    if (ttfReady_) TTF_Quit();
}

void GLCanvas::SetSize(int width, int height) {
    // Pending quads are drawn with the old size, because Flush uses width_ and height_ for uScreen
    // and the viewport.
    Flush();
    width_ = width;
    height_ = height;
}

void GLCanvas::RegisterFont(const std::string& faceName, const std::string& file, bool bold) {
    // A face and weight pair is matched without regard to case and is registered once; a second
    // registration only replaces its file.
    for (FontFile& f : fontFiles_)
        if (strcasecmp(f.face.c_str(), faceName.c_str()) == 0 && f.bold == bold) {
            f.file = file;
            return;
        }
    fontFiles_.push_back({faceName, file, bold});
}

TTF_Font* GLCanvas::CurrentFont() {
    if (!ttfReady_ || fontFiles_.empty()) return nullptr;
    // Candidates: the face asked for (the right weight first), then every other registered font,
    // so a missing or broken file still leaves the text readable.
    std::vector<const FontFile*> order;
    // Pass 0 takes the same face and weight, pass 1 the same face with the other weight, pass 2
    // other faces with the same weight, and pass 3 the rest.
    for (int pass = 0; pass < 4; ++pass)
        for (const FontFile& f : fontFiles_) {
            bool sameFace = strcasecmp(f.face.c_str(), fontName_.c_str()) == 0;
            bool sameWeight = f.bold == fontBold_;
            if (sameFace == (pass < 2) && sameWeight == (pass % 2 == 0)) order.push_back(&f);
        }
    // Windows takes the size's magnitude; 0 would be its default height.
    int points = fontSize_ == 0 ? 8 : std::min(std::abs(fontSize_), 2000);
    for (const FontFile* f : order) {
        // A bold request met by a regular file is emboldened by SDL_ttf; this gets its own cache
        // entry.
        bool synthBold = fontBold_ && !f->bold;
        auto key = std::make_tuple(f->file, points, synthBold);
        auto it = fonts_.find(key);
        if (it == fonts_.end()) {
            TTF_Font* font = TTF_OpenFontDPI(f->file.c_str(), points, 96, 96);
            if (font && synthBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
            // A failed open is cached as null, so that file is not retried at this size, and the
            // loop moves on to the next candidate.
            it = fonts_.emplace(key, font).first;
        }
        if (it->second) return it->second;
    }
    return nullptr;
}

int GLCanvas::TextWidth(const std::string& text) {
    TTF_Font* font = CurrentFont();
    if (!font || text.empty()) return 0;
    int w = 0, h = 0;
    // An empty string, a missing font or a measuring error all give width 0.
    if (TTF_SizeText(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

int GLCanvas::TextHeight(const std::string&) {
    TTF_Font* font = CurrentFont();
    // The height depends only on the font, never on the string.
    return font ? TTF_FontHeight(font) : 0;
}

const GLCanvas::TextPicture* GLCanvas::Picture(TTF_Font* font, const std::string& text) {
    // The key joins the font's address with the text, so the same string at another face, size or
    // weight gets its own picture.
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(font));
    key += '\n';
    key += text;
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextPicture picture;
        device_.MakeCurrent();
        // The game's texts are Latin-1, which is what the Text variant of the renderer takes.
        SDL_Surface* surface = TTF_RenderText_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
        // Only 32-bit surfaces are used; anything else leaves the cached picture without a
        // texture.
        if (surface && surface->format->BytesPerPixel == 4 && surface->w > 0 && surface->h > 0) {
            std::vector<uint8_t> coverage(size_t(surface->w) * size_t(surface->h));
            const SDL_PixelFormat* format = surface->format;
            SDL_LockSurface(surface);
            for (int y = 0; y < surface->h; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch));
                for (int x = 0; x < surface->w; ++x)
                    coverage[size_t(y) * size_t(surface->w) + size_t(x)] =
                        uint8_t((row[x] & format->Amask) >> format->Ashift);
            }
            SDL_UnlockSurface(surface);
            // Only the inked rectangle is kept and drawn: the rest of the line's cell is fully
            // transparent, and every pixel a quad covers costs a software rasteriser the same.
            const int w = surface->w, h = surface->h;
            // Starting with x0=w and x1=-1 means a string with no inked pixel fails the check
            // below and gets no texture.
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (coverage[size_t(y) * size_t(w) + size_t(x)]) {
                        x0 = std::min(x0, x);
                        x1 = std::max(x1, x);
                        y0 = std::min(y0, y);
                        y1 = std::max(y1, y);
                    }
            GLint most = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
            // For example, ink in columns 2..9 and rows 3..12 gives an 8x10 texture placed at left
            // 2, top 3.
            if (x1 >= x0 && y1 >= y0 && x1 - x0 < most && y1 - y0 < most) {
                std::vector<uint8_t> inked(size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1));
                for (int y = y0; y <= y1; ++y)
                    std::copy_n(&coverage[size_t(y) * size_t(w) + size_t(x0)], x1 - x0 + 1,
                                &inked[size_t(y - y0) * size_t(x1 - x0 + 1)]);
                picture.texture = CoverageTexture(x1 - x0 + 1, y1 - y0 + 1, inked.data());
                picture.left = x0;
                picture.top = y0;
                picture.width = x1 - x0 + 1;
                picture.height = y1 - y0 + 1;
            }
        }
        if (surface) SDL_FreeSurface(surface);
        device_.InvalidateGLState();  // the texture binding changed
        // Even a picture without a texture is cached, so a failed render is not repeated every
        // frame.
        it = texts_.emplace(std::move(key), picture).first;
    }
    // Every lookup marks the picture as used this frame, which holds off the sweep in EndFrame.
    it->second.lastUsed = frame_;
    return it->second.texture ? &it->second : nullptr;
}

void GLCanvas::Quad(uint32_t texture, float x0, float y0, float x1, float y1, float u0, float v0,
                    float u1, float v1, uint32_t color, const Clip* clip) {
    // The quad is cut to the window, and to the clip rectangle when one is given.
    float cl = 0, ct = 0, cr = float(width_), cb = float(height_);
    if (clip) {
        cl = std::max(cl, float(clip->left));
        ct = std::max(ct, float(clip->top));
        cr = std::min(cr, float(clip->right));
        cb = std::min(cb, float(clip->bottom));
    }
    float nx0 = std::max(x0, cl), ny0 = std::max(y0, ct);
    float nx1 = std::min(x1, cr), ny1 = std::min(y1, cb);
    // Empty results stop here, including zero-width input. This also keeps the divisions below
    // from dividing by zero.
    if (nx1 <= nx0 || ny1 <= ny0) return;
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    // Texture coordinates shrink in proportion to the cut. A quad spanning x 0..100 with u 0..1,
    // cut at x=25, starts at u=0.25.
    float nu0 = lerp(u0, u1, (nx0 - x0) / (x1 - x0)), nu1 = lerp(u0, u1, (nx1 - x0) / (x1 - x0));
    float nv0 = lerp(v0, v1, (ny0 - y0) / (y1 - y0)), nv1 = lerp(v0, v1, (ny1 - y0) / (y1 - y0));
    // Canvas colours are 0x00BBGGRR, so red is the low byte.
    uint8_t r = color & 255, g = (color >> 8) & 255, b = (color >> 16) & 255;
    // Each item records its texture and the index of its first vertex; the six vertices form two
    // triangles.
    items_.push_back({texture, vertices_.size()});
    Vertex a{nx0, ny0, nu0, nv0, r, g, b, 255}, bq{nx1, ny0, nu1, nv0, r, g, b, 255},
        c{nx0, ny1, nu0, nv1, r, g, b, 255}, d{nx1, ny1, nu1, nv1, r, g, b, 255};
    vertices_.insert(vertices_.end(), {a, bq, c, bq, d, c});
}

void GLCanvas::Fill(int left, int top, int right, int bottom, uint32_t color, const Clip* clip) {
    // Every corner samples the centre of the 1x1 white texel.
    Quad(white_, float(left), float(top), float(right), float(bottom), 0.5f, 0.5f, 0.5f, 0.5f, color,
         clip);
}

void GLCanvas::DrawText(int x, int y, const std::string& text, const Clip* clip) {
    TTF_Font* font = CurrentFont();
    if (!font || text.empty()) return;
    const TextPicture* picture = Picture(font, text);
    if (!picture) return;
    // Adding the inked rectangle's offset puts the ink where the full line cell would have placed
    // it.
    const float left = float(x + picture->left), top = float(y + picture->top);
    Quad(picture->texture, left, top, left + float(picture->width), top + float(picture->height), 0, 0,
         1, 1, fontColor_, clip);
}

void GLCanvas::TextOut(int x, int y, const std::string& text) {
    // A solid brush fills the text's cell first, as Windows' opaque background mode does.
    if (brushStyle_ == BrushStyle::Solid) {
        int w = TextWidth(text);
        // The background covers the text's measured width and the font's height, starting at (x,
        // y).
        if (w > 0) Fill(x, y, x + w, y + TextHeight(text), brushColor_);
    }
    DrawText(x, y, text, nullptr);
}

void GLCanvas::TextRect(int left, int top, int right, int bottom, int x, int y,
                        const std::string& text) {
    Clip clip{left, top, right, bottom};
    // The whole clip rectangle is filled, not just the text's cell.
    if (brushStyle_ == BrushStyle::Solid) Fill(left, top, right, bottom, brushColor_);
    DrawText(x, y, text, &clip);
}

void GLCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (brushStyle_ == BrushStyle::Solid) Fill(left, top, right, bottom, brushColor_);
    // The frame runs along the outermost pixels (right and bottom are exclusive); a wider pen
    // spreads to both sides of that line.
    int w = std::max(penWidth_, 1);
    // Width 1 gives lo=0, hi=0, so the frame is the one-pixel border inside the rectangle. Width 3
    // gives lo=1, hi=1, so each band is 3 pixels centred on that border.
    int lo = (w - 1) / 2, hi = w - 1 - lo;
    int x0 = left - lo, x1 = right + hi, y0 = top - lo, y1 = bottom + hi;
    Fill(x0, y0, x1, top + hi + 1, penColor_);
    Fill(x0, bottom - 1 - lo, x1, y1, penColor_);
    Fill(x0, y0, left + hi + 1, y1, penColor_);
    Fill(right - 1 - lo, y0, x1, y1, penColor_);
}

void GLCanvas::Flush() {
    if (items_.empty()) return;
    // The device's pending 3D work goes out first so the 2D drawing lands on top of it.
    device_.Flush();
    device_.MakeCurrent();
    glUseProgram(program_);
    // Clamping to 1 keeps the shader from dividing by zero on a zero-sized window.
    glUniform2f(screenUniform_, float(std::max(width_, 1)), float(std::max(height_, 1)));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    // With no sampler object bound, each texture's own filter, wrap and swizzle settings apply.
    glBindSampler(0, 0);
    size_t i = 0;
    while (i < items_.size()) {
        size_t j = i + 1;
        while (j < items_.size() && items_[j].texture == items_[i].texture) ++j;
        glBindTexture(GL_TEXTURE_2D, items_[i].texture);
        size_t end = j < items_.size() ? items_[j].first : vertices_.size();
        glDrawArrays(GL_TRIANGLES, GLint(items_[i].first), GLsizei(end - items_[i].first));
        i = j;
    }
    items_.clear();
    vertices_.clear();
    // The program, blend, depth, cull and viewport settings were changed, so the device must set
    // its own state again.
    device_.InvalidateGLState();
}

void GLCanvas::EndFrame() {
    Flush();
    ++frame_;
    // The sweep runs only when the frame count is a multiple of 64.
    if (frame_ % 64 != 0) return;
    device_.MakeCurrent();
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.lastUsed + kKeepUnusedFrames < frame_) {
            GLuint name = it->second.texture;
            if (name) glDeleteTextures(1, &name);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace dl2
