// SettingsPage: what the options window asks of each of its pages (load, mark, apply, cancel).
#pragma once

#include <string>
#include <utility>

#include "base/subject/subject.h"

// A page keeps one change mark per setting; every user change sets its mark and notifies
// Aspect::SettingChanged (value 0), which enables the window's Apply. Settings are written
// only when applied and only where a mark is set. Applying is split in two so the window can
// ask every page first and let none write while one refuses. GUI thread.
class SettingsPage : public Subject
{
public:
    // Empty when the marked changes may be written, else the message (a language key) that
    // tells the user why the page refuses. Writes nothing.
    virtual std::string ValidateChanges() { return {}; }
    // Writes the marked settings, sends the events the new values call for, clears the marks.
    virtual void Write() = 0;
    // Puts the stored values back into the marked controls and clears the marks.
    virtual void Cancel() = 0;
    // Refills every control from the stored settings (after a profile switch or the wizard).
    virtual void LoadConfig() {}

    // The page's ValidateChanges, or the refusal a test-hook build set: what the window asks.
    std::string Check();
    // Test-hook builds: makes the page refuse with the message (empty: as it is).
    void SetRefusalForTest(std::string message) { refusalForTest_ = std::move(message); }

    // Check, then Write when the page accepts: false (nothing written) on a refusal.
    bool Apply();

protected:
    // Tells the window that a setting was changed.
    void NotifyChanged();

private:
    std::string refusalForTest_;
};
