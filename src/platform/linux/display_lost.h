#pragma once
// The X library ends the process with exit(1) when the connection to the display breaks
// (the X server ended, a remote session dropped). The handler set here runs instead, with
// the display's name; it must end the process itself.
//   SetDisplayLostHandler   the handler, kept for the window's display
//   WatchDisplayConnection  puts it in front of the X library's own, once the video is up
using DisplayLostHandler = void (*)(const char* displayName);
void SetDisplayLostHandler(DisplayLostHandler handler);
void WatchDisplayConnection();
