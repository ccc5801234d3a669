#pragma once
// The log window: a second, normally hidden window listing the game's log lines in white on
// black, scrollable both ways, with a "Hide" button. Drawn with SDL's software renderer so it
// never touches the game window's OpenGL context.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace dl2 {

class SdlLogView : public ILogView {
public:
    // Throws std::runtime_error when the window cannot be made. Without a readable font file
    // (fontPath, then the system's Liberation Mono Bold) the window stays blank.
    SdlLogView(const std::vector<std::string>& lines, const std::string& fontPath);
    ~SdlLogView() override;
    SdlLogView(const SdlLogView&) = delete;
    SdlLogView& operator=(const SdlLogView&) = delete;

    void Show() override;
    void Hide() override;
    bool IsVisible() const override;
    void LinesChanged() override;

    uint32_t WindowId() const { return windowId_; }
    SDL_Window* Window() const { return window_; }
    // An event whose window is this one (keys, wheel, mouse, window events).
    void HandleEvent(const SDL_Event& event);
    // Draws if something changed or the window was exposed, and only while it is visible.
    void RedrawIfNeeded();

    // Scroll position: index of the top line shown, pixels scrolled to the right.
    int TopLine() const { return topLine_; }
    int LeftPixel() const { return leftPx_; }
    bool HasFont() const { return font_ != nullptr; }
    SDL_Rect HideButtonRect() const;
    // The picture last drawn, as 0x00RRGGBB pixels of the window's size; for tests.
    std::vector<uint32_t> ReadPixels(int& width, int& height);

private:
    struct Layout {
        SDL_Rect text, vbar, hbar, corner, bottom, button;
    };
    Layout ComputeLayout() const;
    int VisibleRows() const;
    int MaxTopLine() const;
    int MaxLeftPixel() const;
    void ScrollTo(int top, int left);
    void MeasureLines();
    void Draw();
    void DrawText(const std::string& text, int x, int y, SDL_Color color, int firstChar, int count);
    void OnMouseDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnMouseUp(int x, int y);
    void OnKey(SDL_Keycode key, uint16_t mods);

    const std::vector<std::string>& lines_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    TTF_Font* font_ = nullptr;
    bool ttfStarted_ = false;
    uint32_t windowId_ = 0;
    int lineHeight_ = 15;
    int charWidth_ = 8;
    size_t measured_ = 0;     // lines already counted into maxChars_
    size_t maxChars_ = 0;     // longest line, in characters
    int topLine_ = 0;
    int leftPx_ = 0;
    bool dirty_ = true;
    bool buttonDown_ = false;
    enum class Drag { None, Vertical, Horizontal } drag_ = Drag::None;
    int dragGrab_ = 0;        // mouse offset inside the thumb
};

}  // namespace dl2
