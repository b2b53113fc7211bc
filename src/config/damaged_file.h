// KeepDamagedFileAside: a settings file that cannot be read is moved aside and the user is told.
#pragma once

#include <string>

// What the user and the log are told, as keys of the text tables (the log line is English).
struct DamagedFileNotice
{
    const char* caption;   // the message's caption
    const char* keptText;  // the file could not be moved: this text, a line break, the file's path
    const char* movedText; // the file was moved: this text, a line break, the new path
    const char* movedLog;  // logged before the new path when the file was moved
};

// Moves the unreadable file at path aside ("<path>.bad", MoveFileAside), so that the next save
// does not replace what the user may still want, and tells the user where it went: a warning
// with the new path, or an error naming the file when it could not be moved (the caller must
// then leave the file unchanged). Returns the new path, or empty when the file stayed.
// With linksToo a symbolic link at path is moved aside as well (the link, never its target).
std::string KeepDamagedFileAside(const std::string& path, const DamagedFileNotice& notice,
                                 bool linksToo = false);
