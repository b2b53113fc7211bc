// EventLogPanel: the main window's "Events" tab, a read-only view of the event log's lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/controls/panels.h"

class wxTextCtrl;
class EventLog;

// Shows every line of the log, one a line, the newest last (scrolled to it), as the log adds
// them; keeps as many as the log keeps. The text is named "Events" for screen readers and
// takes the keyboard focus like any text. GUI thread only.
class EventLogPanel : public Panel
{
public:
    EventLogPanel(wxWindow* parent, EventLog& log);

    // Adds a dated entry to the log (and so to the view).
    void AddEntry(const std::string& text);

    void OnLanguageChanged() override;
    wxTextCtrl* GetView() const { return text_; }

private:
    void Append(const std::string& line);

    struct Watch : Observer
    {
        explicit Watch(EventLogPanel& owner) : owner(owner) {}
        void UpdateText(int32_t aspect, std::string text) override;
        EventLogPanel& owner;
    };

    EventLog& log_;
    wxTextCtrl* text_ = nullptr;
    size_t shownLines_ = 0;
    Watch watch_{*this};
    ScopedAttachment attachment_;
};
