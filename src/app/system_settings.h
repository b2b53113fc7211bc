// SystemSettings: the machine-wide, read-only settings file of the administrator (kiosk mode, updates).
#pragma once

#include <map>
#include <string>

// The file "/etc/vorlan/system.ini": lines "key=value" (blanks around both are ignored,
// "#" and ";" start comment lines, "[group]" lines are skipped). Only the administrator
// writes it; the program never does.
class SystemSettings
{
public:
    // The file's path; test builds take VORLAN_SYSTEM_INI in its place when it is set.
    static std::string GetPath();

    // Reads the file at path; a missing or unreadable file gives no keys.
    explicit SystemSettings(const std::string& path = GetPath());

    // Kiosk mode holds when "kiosk-mode" says 1 and the user cannot write the file,
    // so that whoever may change the file (the administrator) never gets kiosk mode.
    bool IsKioskMode() const;

    // "update-public-key": path of the PEM file with the Ed25519 key that signs updates;
    // empty when not set (then no update is started).
    std::string GetUpdatePublicKeyPath() const;

    // "update-service": the update service's address, which the update check and the
    // "get-update-info" option both name; empty when not set (then nothing is asked).
    std::string GetUpdateServiceAddress() const;

    // The value of a key, or empty.
    std::string GetValue(const std::string& key) const;

private:
    std::string path_;
    std::map<std::string, std::string> values_;
};
