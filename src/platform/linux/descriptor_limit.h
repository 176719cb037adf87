#pragma once
// The process's descriptor limit. The usual desktop soft limit (1,024) is a few hundred
// web requests; the hard limit is the process's to take.
//   RaiseDescriptorLimit  soft limit := hard limit (start-up; a refusal keeps the old one)
//   DescriptorLimit       the soft limit now; SIZE_MAX when there is none
#include <cstddef>

void RaiseDescriptorLimit();
std::size_t DescriptorLimit();
