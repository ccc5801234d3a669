// exereg: records where the game lives (a registry-style value and a desktop entry) and ends.
// Started by hand or by an installer from the game's folder; one attempt, no retries.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include "tools/exereg/Registration.h"

namespace {

const char* const kCaption = "Please wait";
const char* const kLabel = "Setting up regestry.... please wait...";
constexpr int kWidth = 307, kHeight = 78;
// A failure stays on screen this long unless the user closes it first: nobody waits forever.
constexpr Uint32 kErrorShownMs = 15000;

// Returns 1 if the program's folder cannot be found, otherwise whatever exereg::Register returns,
// with error filled on failure; Register is told whether the effective user is root and reads
// environment variables through the getenv lambda.
int RunJob(std::string& error) {
    const std::string folder = exereg::ExecutableFolder();
    if (folder.empty()) {
        error = "Cannot find the folder of the running program";
        return 1;
    }
    return exereg::Register(folder, ::geteuid() == 0, [](const char* n) { return std::getenv(n); },
                            error);
}

// Returns the first readable font in order: the game's own Data folder, a share layout beside the
// binary's parent, then system Liberation or DejaVu; an empty result leaves Window without a font,
// so no text is drawn.
std::string FindFont(const std::string& folder) {
    const std::vector<std::string> candidates = {
        folder + "/Data/Font/LiberationSans-Regular.ttf",
        folder + "/../share/games/driftlance2/Data/Font/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    for (const auto& c : candidates)
        if (::access(c.c_str(), R_OK) == 0) return c;
    return "";
}

class Window {
public:
    // Fails only when SDL video, the window or both renderers cannot be created; a missing font or
    // failed TTF_Init still returns true and the window shows just its background.
    bool Open() {
        SDL_SetHint("SDL_APP_NAME", "Reg setup");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                   kHeight, 0);
        if (!window_) return false;
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return false;
        if (TTF_Init() == 0) {
            const std::string font = FindFont(exereg::ExecutableFolder());
            if (!font.empty()) font_ = TTF_OpenFont(font.c_str(), 14);
        }
        return true;
    }
    // Also runs after a partial Open, so each handle is null-checked; the font is closed before
    // TTF_Quit and the renderer destroyed before its window.
    ~Window() {
        if (font_) TTF_CloseFont(font_);
        if (TTF_WasInit()) TTF_Quit();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // The label, wrapped to the window; the window grows to fit a long message.
    void Show(const std::string& text) {
        SDL_Surface* surface = nullptr;
        if (font_)
            surface = TTF_RenderUTF8_Blended_Wrapped(font_, text.c_str(), SDL_Color{0, 0, 0, 255},
                                                     kWidth - 24);
        // Example: a 60 px tall text needs 92 > 78, so the window becomes 92 high and text starts
        // at 16; a 17 px text gives 49 <= 78, so height stays 78 and top is (78 - 17) / 2 = 30.
        int height = kHeight;
        if (surface && surface->h + 32 > height) height = surface->h + 32;
        SDL_SetWindowSize(window_, kWidth, height);
        SDL_SetRenderDrawColor(renderer_, 212, 208, 200, 255);
        SDL_RenderClear(renderer_);
        if (surface) {
            SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
            const int top = surface->h + 32 > kHeight ? 16 : (kHeight - surface->h) / 2;
            SDL_Rect dst{12, top, surface->w, surface->h};
            SDL_RenderCopy(renderer_, texture, nullptr, &dst);
            SDL_DestroyTexture(texture);
            SDL_FreeSurface(surface);
        }
        SDL_RenderPresent(renderer_);
    }

    // Keeps the window responsive until it is closed, a key is pressed or the time is up.
    void WaitForDismiss(Uint32 ms, const std::string& text) {
        const Uint32 start = SDL_GetTicks();
        // Unsigned subtraction keeps the elapsed time correct even if the tick counter wraps.
        while (SDL_GetTicks() - start < ms) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN)
                    return;
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return;
                // An uncovered window loses its drawing, so the same text is rendered again.
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) Show(text);
            }
            SDL_Delay(20);
        }
    }

    // Lets the window appear before the work starts (the job runs on the first tick).
    void Pump(Uint32 ms) {
        const Uint32 start = SDL_GetTicks();
        // The do-while polls at least once even for ms of 0; queued events are drained and ignored
        // so the window manager sees a live window.
        do {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            SDL_Delay(1);
        } while (SDL_GetTicks() - start < ms);
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    TTF_Font* font_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    // Any argument other than --headless exits with 2 before SDL or the job is touched.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless") {
            headless = true;
        } else {
            std::cerr << "exereg: unknown option '" << a << "'\nusage: exereg [--headless]\n";
            return 2;
        }
    }
    std::string error;
    if (headless) {
        // Headless mode never starts SDL; the job's code becomes the exit status.
        const int rc = RunJob(error);
        if (rc != 0) std::cerr << "exereg: " << error << "\n";
        return rc;
    }

    Window window;
    // On failure the destructor still tears down whatever Open managed to create when main
    // returns.
    if (!window.Open()) {
        // No display is no reason to leave the game unregistered.
        std::cerr << "exereg: no window (" << SDL_GetError() << "), working without one\n";
        const int rc = RunJob(error);
        if (rc != 0) std::cerr << "exereg: " << error << "\n";
        return rc;
    }
    window.Show(kLabel);
    // RunJob blocks the event loop, so this short pump lets the window map and draw the label
    // first.
    window.Pump(50);
    const int rc = RunJob(error);
    // Success closes at once; only a failure keeps the window up, showing the error until
    // dismissed or kErrorShownMs passes.
    if (rc != 0) {
        std::cerr << "exereg: " << error << "\n";
        const std::string text = "Could not set up the game's path.\n" + error + "\n(any key closes)";
        window.Show(text);
        window.WaitForDismiss(kErrorShownMs, text);
    }
    // Exit status is 0 on success, 1 when the folder is unknown, or Register's own code.
    return rc;
}
