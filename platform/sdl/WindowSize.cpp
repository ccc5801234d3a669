#include "platform/sdl/WindowSize.h"

#include <SDL2/SDL_syswm.h>

#ifdef DL2_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace dl2 {

void RealDrawableSize(SDL_Window* window, int& width, int& height) {
    SDL_GL_GetDrawableSize(window, &width, &height);
#ifdef DL2_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Asked of the server itself, after it has seen every request made so far.
    Display* display = info.info.x11.display;
    XSync(display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) && attributes.width > 0 &&
        attributes.height > 0) {
        width = attributes.width;
        height = attributes.height;
    }
#endif
}

}  // namespace dl2
