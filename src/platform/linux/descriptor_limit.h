#pragma once
// The process's descriptor limit. The usual desktop soft limit (1,024) is a few hundred
// web requests; the hard limit is the process's to take.
//   RaiseDescriptorLimit    soft limit := hard limit (start-up; a refusal keeps the old one)
//   DescriptorLimit         the soft limit now; SIZE_MAX when there is none
//   ReserveDescriptorTable  grows the process's descriptor table to `slots` at once
//                           (start-up, before any thread: see below)
// Linux grows a table that threads share only after an RCU grace period: the thread that
// opens a descriptor past 64, 128, 256, 512... sleeps for milliseconds, a frame's worth on
// a loaded machine. A table grown while the process has a single thread costs no wait, and
// it never shrinks. Slots past the soft limit cannot be reserved.
#include <cstddef>

void RaiseDescriptorLimit();
std::size_t DescriptorLimit();
void ReserveDescriptorTable(std::size_t slots);
