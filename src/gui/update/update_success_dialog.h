// UpdateSuccessDialog: tells the user once, at the first start after an update, which version
// the program was updated to.
#pragma once

#include <string>

#include "gui/dialogs/dialog.h"

class wxStaticText;

// "Update successful" over "VORLAN was updated to version <version> successfully." and OK;
// not modal, on top of other windows; OK or the close box destroy it.
class UpdateSuccessDialog : public Dialog
{
public:
    static constexpr int kMessageId = 5105;

    UpdateSuccessDialog(wxWindow* parent, const std::string& version);

protected:
    void UpdateTexts() override;

private:
    std::string version_;
    wxStaticText* message_ = nullptr;
    wxWindow* ok_ = nullptr;
};
