#pragma once
// Memory that runs out ends the game through the fatal error path, never through
// std::terminate; the error says what was being loaded.
//   NoteFileLoaded    this thread's latest file read through the storage (kept without
//                     allocating)
//   OutOfMemoryText   "out of memory", then "while loading <file>" once a file was read
//   IsOutOfMemory     whether an exception is an allocation failure
#include <exception>
#include <string>

void NoteFileLoaded(const char* name);
std::string OutOfMemoryText();
bool IsOutOfMemory(const std::exception_ptr& exception);
