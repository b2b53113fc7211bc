// VideoSettingsDialogs: a modal warning with one OK button, centred on its parent.
#include "gui/video_settings/video_settings_dialogs.h"

#include "gui/dialogs/message_box_w.h"

void VideoSettingsDialogs::ShowVideoError(wxWindow* parent, const std::string& caption,
                                          const std::string& message)
{
    MessageBoxW box(parent, wxID_ANY, caption, message, MessageBoxW::IconWarning, MessageBoxW::ButtonOk);
    box.Centre(wxBOTH);
    box.ShowModal();
}
