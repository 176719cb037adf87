#include "platform/linux/display_lost.h"

#include <X11/Xlib.h>

namespace {

DisplayLostHandler g_handler = nullptr;

int OnConnectionLost(Display* display) {
    if (g_handler) g_handler(display ? DisplayString(display) : "");
    return 0;  // only without a handler: the X library then exits as it always did
}

}  // namespace

void SetDisplayLostHandler(DisplayLostHandler handler) { g_handler = handler; }

// The handler is process-wide in the X library, so any display SDL opens is covered.
void WatchDisplayConnection() { XSetIOErrorHandler(OnConnectionLost); }
