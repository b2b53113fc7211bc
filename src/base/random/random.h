// Random draws for ids, nonces, tags and branches: thread-safe and seeded from the OS.
#pragma once

#include <cstddef>
#include <cstdint>

// A uniformly distributed 32-bit value.
uint32_t RandomU32();

// A uniformly distributed value in 0..32767, for formulas written for C rand().
int RandomRand15();

// Fills length bytes at dest with random bytes.
void RandomBytes(void* dest, size_t length);
