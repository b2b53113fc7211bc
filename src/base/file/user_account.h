// The current user's entry in the password file, for the folders and the log header.
#pragma once

#include <pwd.h>

#include <optional>
#include <string>

// One text field of the current user's password-file entry (&passwd::pw_dir,
// &passwd::pw_name), or nothing when there is no entry or the field is missing.
std::optional<std::string> UserAccountField(char* passwd::*field);
