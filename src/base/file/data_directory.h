// The application's data folder and the creation of private folders.
#pragma once

#include <string>

// The application's data folder: $XDG_DATA_HOME/vorlan, or ~/.local/share/vorlan when
// XDG_DATA_HOME is unset or not absolute. The folder is not created here.
std::string DataDirectory();

// Creates a folder and its missing parents with mode 0700; true when it exists afterwards.
bool CreateDirectories(const std::string& path);

// Creates the folder (and its missing parents, mode 0700) and opens it without following
// a symbolic link in its last part: the descriptor (close-on-exec) for openat(), or -1
// when it is not a folder (for example a link or a file).
int OpenPrivateFolder(const std::string& path);
