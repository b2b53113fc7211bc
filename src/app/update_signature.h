// Checking the detached Ed25519 signature of a downloaded program file before it is started.
#pragma once

#include <string>

// The signature of "<file>" is the 64-byte raw Ed25519 signature in "<file>.sig", made
// over the whole file with the maker's private key. The public key is the PEM file that
// the machine's system settings name as "update-public-key". No key, no valid signature:
// false, with one log line saying why.
bool VerifyUpdateSignature(const std::string& programPath);

// The same against a given PEM public key file (for tests and tools).
bool VerifyUpdateSignatureWithKey(const std::string& programPath, const std::string& publicKeyPath);
