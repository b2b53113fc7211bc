// UnstableConferenceDialog: warns that the conference became unstable and offers to leave it.
#pragma once

#include <string>

#include "gui/dialogs/dialog.h"

// No parent, title "Error"; modal result 1 for "Leave Conference" (id 5100), 0 for "Ignore"
// (id 5101) or the close box. The text given is kept, not shown.
class UnstableConferenceDialog : public Dialog
{
public:
    static constexpr int kLeaveId = 5100;
    static constexpr int kIgnoreId = 5101;
    static constexpr int kResultLeave = 1;
    static constexpr int kResultIgnore = 0;

    explicit UnstableConferenceDialog(const std::string& text);

    const std::string& GetText() const { return text_; }

private:
    std::string text_;
};

// Shows the warning at most once while the program runs; onLeave runs when the user chose to
// leave. The first call shows it (modally, through show), later calls do nothing.
class UnstableConferenceWarning
{
public:
    // Shows a dialog modally and returns its result.
    using Shower = int (*)(UnstableConferenceDialog& dialog);

    // True when the warning was shown now (the first call).
    bool Warn(const std::string& text, void (*onLeave)(), Shower show = nullptr);
    bool WasShown() const { return shown_; }

private:
    bool shown_ = false;
};
