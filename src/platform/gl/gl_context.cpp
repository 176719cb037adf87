#include "platform/gl/gl_context.h"

#include <SDL.h>
#include <malloc.h>

#include "platform/linux/display_lost.h"

namespace {

// Software GL drivers allocate and free a vertex buffer of megabytes on every draw. By
// default the C library hands the freed top of the heap back to the kernel each time, so
// every draw faulted the same pages in again (over half the frame with 10,000 particles).
// Keeping up to this much free heap ends that; it is memory already used a frame before.
constexpr int kKeptHeapTop = 32 << 20;

}  // namespace

GLContext::GLContext(SDL_Window* window) : window_(window) {
    mallopt(M_TRIM_THRESHOLD, kKeptHeapTop);
    context_ = SDL_GL_CreateContext(window);
    if (!context_)
        error_ = GLContextError::NoContext;
    else if (SDL_GL_MakeCurrent(window, context_) != 0)
        error_ = GLContextError::NotCurrent;
    // SDL says only that it failed: a display that went away is the lost display.
    if (error_ != GLContextError::None) ReportDisplayIfGone();
}

GLContext::~GLContext() {
    if (!context_) return;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
}

bool SetGLSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void SwapGLWindow(SDL_Window* window) {
    SDL_GL_SwapWindow(window);
}

const char* GLPlatformError() {
    return SDL_GetError();
}
