#pragma once
// The X library ends the process with exit(1) when the connection to the display breaks
// (the X server ended, a remote session dropped), and a library that reads the dead
// connection through XCB (the GL driver) may crash instead. Either way the handler set
// here runs, with the display's name, once a process; it must end the process itself. It
// acts only in the process that set it: a child forked from it (a message box's) just ends.
//   WatchDisplayConnection  sets the handler in front of the X library's own, before any
//                           display is opened (it is process-wide)
//   WatchedDisplayName      the name of the display named for the process
//   NoteDisplayAnswers      notes whether that display answers now (the X video only)
//   ReportDisplayIfGone     runs the handler when it answered then and does not now: for a
//                           failure that may come from the display going away
//   CrashFromLostDisplay    async-signal-safe, for the crash path: true when a connection
//                           of this process to the display is at end of file and this
//                           caller is the one to report it
using DisplayLostHandler = void (*)(const char* displayName);
void WatchDisplayConnection(DisplayLostHandler handler);
const char* WatchedDisplayName();
void NoteDisplayAnswers();
void ReportDisplayIfGone();
bool CrashFromLostDisplay();
