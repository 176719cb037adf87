#pragma once
// The X library ends the process with exit(1) when the connection to the display breaks
// (the X server ended, a remote session dropped), and a library that reads the dead
// connection through XCB (the GL driver) may crash instead. Either way the handler set
// here runs, with the display's name, once a process; it must end the process itself. It
// acts only in the process that set it: a child forked from it (a message box's) just ends.
// An error the server reports about a request of the process (another client destroyed
// the game's window, say) would also end it with exit(1), after the X library printed it:
// that goes to an error handler, with its text, once a process. SDL and the GL driver set
// handlers of their own around the errors they expect, and put this one back.
//   WatchDisplayConnection  sets both handlers in front of the X library's own, before any
//                           display is opened (they are process-wide)
//   WatchedDisplayName      the name of the display named for the process
//   NoteDisplayAnswers      notes whether that display answers now (the X video only)
//   ReportDisplayIfGone     runs the handler when it answered then and does not now: for a
//                           failure that may come from the display going away
//   CrashFromLostDisplay    async-signal-safe, for the crash path: true when a connection
//                           of this process to the display is at end of file and this
//                           caller is the one to report it
using DisplayLostHandler = void (*)(const char* displayName);
using DisplayErrorHandler = void (*)(const char* error);
void WatchDisplayConnection(DisplayLostHandler lost, DisplayErrorHandler error);
const char* WatchedDisplayName();
void NoteDisplayAnswers();
void ReportDisplayIfGone();
bool CrashFromLostDisplay();
