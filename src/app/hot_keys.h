#pragma once
// Every hot key of the engine, read from the frame's key tables (first presses only).
//   HandleFrameHotKeys      after the input of the frame: Alt+Enter toggles full screen;
//                           in dev_mode Alt+F9 resets the profiler
//   HandleDeveloperHotKeys  after the script's update, only while the console is closed,
//                           in dev_mode: F2 shows or hides the statistics overlay, Shift+F8
//                           steps the font gallery, Shift+F6 logs the font benchmark
//   ScreenshotKeyStruck     F1 or F12: a screenshot of the frame just drawn

void HandleFrameHotKeys();
void HandleDeveloperHotKeys();
bool ScreenshotKeyStruck();
