// ConferenceLogDialog: the window that shows the running conference log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/dialog.h"

class wxTextCtrl;
class ConferenceLog;

// A read-only text with the log's lines ("[HH:MM:SS]  text", the start lines and "End of
// conference") as the log adds them, and a Close button. Not modal; closing hides it. One for
// the run, made on the first ShowLog.
class ConferenceLogDialog : public Dialog
{
public:
    ConferenceLogDialog(wxWindow* parent, ConferenceLog& log);

    // Shows (and raises) the one log window of the run, making it on the first call.
    static ConferenceLogDialog* ShowLog(wxWindow* parent, ConferenceLog& log);
    // The log window if it was made and still lives.
    static ConferenceLogDialog* GetExisting();

    // The text shown, for tests.
    std::string GetShownText() const;

protected:
    void UpdateTexts() override;

private:
    // Brings the text up to the log: appends what a generation added since, rewrites the
    // whole text when a new conference began.
    void Sync();

    struct Watch : Observer
    {
        explicit Watch(ConferenceLogDialog& owner) : owner(owner) {}
        void UpdateText(int32_t aspect, std::string text) override;
        ConferenceLogDialog& owner;
    };

    ConferenceLog& log_;
    wxTextCtrl* text_ = nullptr;
    size_t shownLines_ = 0;
    uint32_t shownGeneration_ = 0;
    Watch watch_{*this};
    ScopedAttachment attachment_;
};
