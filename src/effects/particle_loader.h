#pragma once
// Particle files: a Parcon tree whose "generator" lists are the emitters, each inline
// (its key lists) or a reference to a file holding one emitter. Errors in a file are
// fatal.
//
// ParseParticleFile  empties a system and fills it from a particle file
#include <string>

struct ParticleSystem;

// More slots than any effect draws; bounds what one emitter can make the engine allocate.
inline constexpr int kMaxParticleLimit = 100000;
// Ten emitters at their limit (about 68 MB of slots); bounds what one file, its referenced
// emitter files included, can make the engine allocate.
inline constexpr int kMaxParticleFileSlots = 1000000;

// True when the system holds at least one emitter. The slots are made only once the whole
// file is read, so a file past its bound ends before any of them is allocated.
bool ParseParticleFile(const std::string& fileName, ParticleSystem& system);
