/*
 * Shows a list of log lines in its own SDL window with a software renderer, two scroll bars and a
 * Hide button. The scroll state is topLine_ in rows and leftPx_ in pixels. Every change goes
 * through ScrollTo, which clamps both values and sets dirty_, and RedrawIfNeeded repaints only
 * while the view is dirty and visible. No geometry is stored: ComputeLayout derives every
 * rectangle from the current window size on each call, so event handling, scroll limits and
 * drawing agree after a resize.
 */
#include "platform/sdl/LogWindow.h"

#include <algorithm>
#include <stdexcept>

namespace dl2 {

namespace {

constexpr int kInitialWidth = 435;
constexpr int kInitialHeight = 346;
constexpr int kFontPixels = 13;
constexpr int kBar = 14;          // scroll bar thickness
constexpr int kBottom = 41;       // strip holding the button
constexpr int kButtonW = 75, kButtonH = 25, kButtonMargin = 8;
constexpr int kPad = 3;           // left margin of the text
constexpr int kMinThumb = 16;
constexpr int kWheelLines = 3;
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf";

struct Thumb {
    int pos = 0, len = 0;
};

// Where the thumb sits on a track of trackLen pixels for a view of `visible` out of `total`.
Thumb ThumbFor(int trackLen, int total, int visible, int position) {
    Thumb t;
    // With everything in view, the thumb fills the track at position 0.
    if (total <= visible || total <= 0) {
        t.len = trackLen;
        return t;
    }
    t.len = std::clamp(int(int64_t(trackLen) * visible / total), std::min(kMinThumb, trackLen), trackLen);
    int range = total - visible;
    t.pos = int(int64_t(trackLen - t.len) * std::clamp(position, 0, range) / range);
    return t;
}

bool Inside(const SDL_Rect& r, int x, int y) {
    SDL_Point p{x, y};
    return SDL_PointInRect(&p, &r);
}

void Fill(SDL_Renderer* r, const SDL_Rect& rect, uint8_t red, uint8_t green, uint8_t blue) {
    SDL_SetRenderDrawColor(r, red, green, blue, 255);
    SDL_RenderFillRect(r, &rect);
}

}  // namespace

SdlLogView::SdlLogView(const std::vector<std::string>& lines, const std::string& fontPath)
    : lines_(lines) {
    // The window surface must stay a plain X framebuffer: an accelerated one would create an
    // OpenGL context behind the game's back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow("Log", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kInitialWidth, kInitialHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) throw std::runtime_error(std::string("log window: ") + SDL_GetError());
    // The smallest size still fits the button with its margins plus a vertical bar, and the bottom
    // strip plus three bar heights: 105 by 83 pixels.
    SDL_SetWindowMinimumSize(window_, kButtonW + 2 * kButtonMargin + kBar, kBottom + 3 * kBar);
    windowId_ = SDL_GetWindowID(window_);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    // The constructor throws here, so the destructor will not run and the window must be freed by
    // hand.
    if (!renderer_) {
        std::string error = SDL_GetError();
        SDL_DestroyWindow(window_);
        throw std::runtime_error("log window renderer: " + error);
    }

    // A missing font is not fatal: font_ stays null, DrawText draws nothing, and lineHeight_ and
    // charWidth_ keep their initial values.
    if (TTF_Init() == 0) {
        ttfStarted_ = true;
        if (!fontPath.empty()) font_ = TTF_OpenFont(fontPath.c_str(), kFontPixels);
        if (!font_) font_ = TTF_OpenFont(kSystemFont, kFontPixels);
    }
    if (font_) {
        // Scrolling treats the font as monospaced, taking the advance of M as the width of every
        // character.
        lineHeight_ = std::max(1, TTF_FontLineSkip(font_));
        int advance = 0;
        if (TTF_GlyphMetrics(font_, 'M', nullptr, nullptr, nullptr, nullptr, &advance) == 0 && advance > 0)
            charWidth_ = advance;
    }
    MeasureLines();
}

SdlLogView::~SdlLogView() {
    if (font_) TTF_CloseFont(font_);
    // TTF_Quit runs only when this object's TTF_Init succeeded, keeping the two calls paired.
    if (ttfStarted_) TTF_Quit();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void SdlLogView::Show() {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    dirty_ = true;
}

void SdlLogView::Hide() {
    SDL_HideWindow(window_);
    // Clearing the press and the drag stops a later button release from hiding the window or
    // dragging.
    buttonDown_ = false;
    drag_ = Drag::None;
}

bool SdlLogView::IsVisible() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

void SdlLogView::LinesChanged() {
    MeasureLines();
    // New lines scroll the view to the bottom and keep the horizontal position.
    ScrollTo(MaxTopLine(), leftPx_);
    dirty_ = true;
}

void SdlLogView::MeasureLines() {
    // The log only grows, except when it is cleared.
    if (lines_.size() < measured_) {
        measured_ = 0;
        maxChars_ = 0;
    }
    for (; measured_ < lines_.size(); ++measured_) maxChars_ = std::max(maxChars_, lines_[measured_].size());
}

SdlLogView::Layout SdlLogView::ComputeLayout() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    Layout l;
    int textW = std::max(0, w - kBar);
    // Example for the initial 435 by 346 window: text area 421 by 291, vertical bar at x 421,
    // horizontal bar at y 291, bottom strip from y 305 and button at 352, 313.
    int textH = std::max(0, h - kBottom - kBar);
    l.text = {0, 0, textW, textH};
    l.vbar = {textW, 0, kBar, textH};
    l.hbar = {0, textH, textW, kBar};
    l.corner = {textW, textH, kBar, kBar};
    l.bottom = {0, textH + kBar, w, std::max(0, h - textH - kBar)};
    l.button = {w - kButtonMargin - kButtonW, h - kButtonMargin - kButtonH, kButtonW, kButtonH};
    return l;
}

SDL_Rect SdlLogView::HideButtonRect() const { return ComputeLayout().button; }

// At least one row, so paging steps and thumb sizes never divide by zero rows.
int SdlLogView::VisibleRows() const { return std::max(1, ComputeLayout().text.h / lineHeight_); }

int SdlLogView::MaxTopLine() const { return std::max(0, int(lines_.size()) - VisibleRows()); }

int SdlLogView::MaxLeftPixel() const {
    // The content width adds kPad on both sides of the widest line; maxChars_ counts bytes, which
    // are characters in Latin-1.
    int content = int(maxChars_) * charWidth_ + 2 * kPad;
    return std::max(0, content - ComputeLayout().text.w);
}

void SdlLogView::ScrollTo(int top, int left) {
    top = std::clamp(top, 0, MaxTopLine());
    left = std::clamp(left, 0, MaxLeftPixel());
    // dirty_ is set only on a real change, so scrolling against a limit does not repaint.
    if (top != topLine_ || left != leftPx_) dirty_ = true;
    topLine_ = top;
    leftPx_ = left;
}

void SdlLogView::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: Hide(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Re-clamps the position against the limits of the new size.
                    ScrollTo(topLine_, leftPx_);
                    dirty_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED: dirty_ = true; break;
                default: break;
            }
            break;
        case SDL_MOUSEWHEEL: {
            int dy = e.wheel.y, dx = e.wheel.x;
            // Normalizes the wheel so that a positive y always scrolls up, whatever the system's
            // natural-scrolling setting.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dy = -dy;
                dx = -dx;
            }
            // Shift turns a vertical wheel into horizontal scrolling.
            if (SDL_GetModState() & KMOD_SHIFT) std::swap(dx, dy);
            ScrollTo(topLine_ - dy * kWheelLines, leftPx_ + dx * kWheelLines * charWidth_);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) OnMouseDown(e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION: OnMouseMove(e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) OnMouseUp(e.button.x, e.button.y);
            break;
        case SDL_KEYDOWN: OnKey(e.key.keysym.sym, e.key.keysym.mod); break;
        default: break;
    }
}

void SdlLogView::OnKey(SDL_Keycode key, uint16_t mods) {
    // Paging keeps one line of the previous view in sight.
    int page = std::max(1, VisibleRows() - 1);
    switch (key) {
        case SDLK_UP: ScrollTo(topLine_ - 1, leftPx_); break;
        case SDLK_DOWN: ScrollTo(topLine_ + 1, leftPx_); break;
        case SDLK_PAGEUP: ScrollTo(topLine_ - page, leftPx_); break;
        case SDLK_PAGEDOWN: ScrollTo(topLine_ + page, leftPx_); break;
        case SDLK_LEFT: ScrollTo(topLine_, leftPx_ - charWidth_); break;
        case SDLK_RIGHT: ScrollTo(topLine_, leftPx_ + charWidth_); break;
        case SDLK_HOME: ScrollTo((mods & KMOD_CTRL) ? 0 : topLine_, 0); break;
        case SDLK_END:
            if (mods & KMOD_CTRL) ScrollTo(MaxTopLine(), leftPx_);
            else ScrollTo(topLine_, MaxLeftPixel());
            break;
        default: break;
    }
}

void SdlLogView::OnMouseDown(int x, int y) {
    Layout l = ComputeLayout();
    if (Inside(l.button, x, y)) {
        buttonDown_ = true;
        dirty_ = true;
        return;
    }
    // A click on a track outside the thumb pages by a whole view. A click on the thumb starts a
    // drag that remembers the grab offset, so the thumb does not jump; the corner and the text
    // area ignore clicks.
    if (Inside(l.vbar, x, y)) {
        Thumb t = ThumbFor(l.vbar.h, int(lines_.size()), VisibleRows(), topLine_);
        int along = y - l.vbar.y;
        if (along < t.pos) ScrollTo(topLine_ - VisibleRows(), leftPx_);
        else if (along >= t.pos + t.len) ScrollTo(topLine_ + VisibleRows(), leftPx_);
        else {
            drag_ = Drag::Vertical;
            dragGrab_ = along - t.pos;
        }
    } else if (Inside(l.hbar, x, y)) {
        int content = int(maxChars_) * charWidth_ + 2 * kPad;
        Thumb t = ThumbFor(l.hbar.w, content, l.text.w, leftPx_);
        int along = x - l.hbar.x;
        if (along < t.pos) ScrollTo(topLine_, leftPx_ - l.text.w);
        else if (along >= t.pos + t.len) ScrollTo(topLine_, leftPx_ + l.text.w);
        else {
            drag_ = Drag::Horizontal;
            dragGrab_ = along - t.pos;
        }
    }
}

void SdlLogView::OnMouseMove(int x, int y) {
    if (drag_ == Drag::None) return;
    Layout l = ComputeLayout();
    if (drag_ == Drag::Vertical) {
        int total = int(lines_.size()), visible = VisibleRows();
        Thumb t = ThumbFor(l.vbar.h, total, visible, topLine_);
        int travel = l.vbar.h - t.len;
        if (travel > 0) ScrollTo(int(int64_t(y - l.vbar.y - dragGrab_) * (total - visible) / travel), leftPx_);
    } else {
        int content = int(maxChars_) * charWidth_ + 2 * kPad;
        Thumb t = ThumbFor(l.hbar.w, content, l.text.w, leftPx_);
        int travel = l.hbar.w - t.len;
        if (travel > 0)
            ScrollTo(topLine_, int(int64_t(x - l.hbar.x - dragGrab_) * (content - l.text.w) / travel));
    }
}

void SdlLogView::OnMouseUp(int x, int y) {
    drag_ = Drag::None;
    // Hides only when both the press and the release were on the button.
    if (!buttonDown_) return;
    buttonDown_ = false;
    dirty_ = true;
    if (Inside(ComputeLayout().button, x, y)) Hide();
}

void SdlLogView::RedrawIfNeeded() {
    // dirty_ stays set while hidden, so the view repaints on the first call after it becomes
    // visible.
    if (!dirty_ || !IsVisible()) return;
    Draw();
    dirty_ = false;
}

void SdlLogView::DrawText(const std::string& text, int x, int y, SDL_Color color, int firstChar,
                          int count) {
    // substr below clamps count to the line's end, so a short line draws only what it has.
    if (!font_ || firstChar >= int(text.size()) || count <= 0) return;
    // Monospaced: only the characters that can be seen are rendered, however long the line.
    std::string part = text.substr(size_t(firstChar), size_t(count));
    // Log texts are Latin-1, which is what the plain text renderer expects.
    SDL_Surface* s = TTF_RenderText_Blended(font_, part.c_str(), color);
    if (!s) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (t) {
        SDL_Rect dst{x, y, s->w, s->h};
        SDL_RenderCopy(renderer_, t, nullptr, &dst);
        // The texture and the surface are freed on every call; nothing is cached between frames.
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
}

void SdlLogView::Draw() {
    Layout l = ComputeLayout();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);

    // Text
    SDL_RenderSetClipRect(renderer_, &l.text);
    int rows = l.text.h / lineHeight_ + 1;  // the last one may be partly visible
    int firstChar, offset;
    // Example with a 7-pixel character width: leftPx_ 26 gives firstChar 3 and offset -2, so the
    // fourth character starts 2 pixels left of the text area. Below kPad, part of the margin is
    // still visible and drawing starts at character 0.
    if (leftPx_ < kPad) {
        firstChar = 0;
        offset = kPad - leftPx_;
    } else {
        firstChar = (leftPx_ - kPad) / charWidth_;
        offset = -((leftPx_ - kPad) % charWidth_);
    }
    // Two extra columns cover the partly visible characters at both edges.
    int columns = l.text.w / charWidth_ + 2;
    const SDL_Color white{255, 255, 255, 255};
    for (int r = 0; r < rows; ++r) {
        size_t index = size_t(topLine_) + size_t(r);
        if (index >= lines_.size()) break;
        DrawText(lines_[index], offset, r * lineHeight_, white, firstChar, columns);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);

    // Scroll bars
    Fill(renderer_, l.vbar, 45, 45, 45);
    Fill(renderer_, l.hbar, 45, 45, 45);
    Fill(renderer_, l.corner, 30, 30, 30);
    int content = int(maxChars_) * charWidth_ + 2 * kPad;
    Thumb v = ThumbFor(l.vbar.h, int(lines_.size()), VisibleRows(), topLine_);
    Thumb h = ThumbFor(l.hbar.w, content, l.text.w, leftPx_);
    // Thumbs are drawn inset inside their bars.
    Fill(renderer_, {l.vbar.x + 2, l.vbar.y + v.pos + 1, l.vbar.w - 4, std::max(0, v.len - 2)}, 150, 150, 150);
    Fill(renderer_, {l.hbar.x + h.pos + 1, l.hbar.y + 2, std::max(0, h.len - 2), l.hbar.h - 4}, 150, 150, 150);

    // Button strip
    Fill(renderer_, l.bottom, 212, 208, 200);
    const SDL_Rect& b = l.button;
    Fill(renderer_, b, 64, 64, 64);
    // The face darkens while the button is held.
    uint8_t face = buttonDown_ ? 190 : 230;
    Fill(renderer_, {b.x + 1, b.y + 1, b.w - 2, b.h - 2}, face, face, face);
    const std::string caption = "Hide";
    // Centering by character count holds only for a monospaced font.
    int tw = int(caption.size()) * charWidth_;
    DrawText(caption, b.x + (b.w - tw) / 2, b.y + (b.h - lineHeight_) / 2, SDL_Color{0, 0, 0, 255}, 0,
             int(caption.size()));

    SDL_RenderPresent(renderer_);
}

std::vector<uint32_t> SdlLogView::ReadPixels(int& width, int& height) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (width > 0 && height > 0)
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4);
    return pixels;
}

}  // namespace dl2
