// MakeRandomDigits: the decimal texts of branches, tags and Call-IDs.
#pragma once

#include <string>

// n decimal digits drawn from the process's random source: the first 1 + r*8/32767
// (never 0), every further one r*9/32767, each from a fresh r in 0..32767.
std::string MakeRandomDigits(int n);

// The digit count of every branch, tag and Call-ID part.
constexpr int kSipRandomDigits = 15;
