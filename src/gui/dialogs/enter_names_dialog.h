// EnterNamesDialog: asks for the forename and surname a profile lacks and stores them.
#pragma once

#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/dialog.h"

class Button;
class ValidatingTextPanel;

// True when a profile must be asked for its names (the stored forename or surname is empty).
bool AreNamesMissing(const std::string& forename, const std::string& surname);

// Two fields of 1 to 40 characters (trimmed) filled with the stored names; "OK" (5100) is
// disabled until a text change leaves both valid. "OK" or Enter in a field stores both names
// when both are valid and ends with 5100; "Cancel" and the close box end with 5101.
class EnterNamesDialog : public Dialog
{
public:
    static constexpr int kOkId = 5100;
    static constexpr int kCancelId = 5101;
    static constexpr const char* kNamePattern = "^.{1,40}$";

    explicit EnterNamesDialog(wxWindow* parent);

    // A field's notification (validity, Enter on a valid text).
    void OnFieldNotice(int32_t aspect);

    // Stores the names and ends the dialog when both are valid; false (nothing done) otherwise.
    bool StoreNames();

    ValidatingTextPanel* GetForenameField() const { return forename_; }
    ValidatingTextPanel* GetSurnameField() const { return surname_; }
    Button* GetOkButton() const { return ok_; }

protected:
    void UpdateTexts() override;

private:
    // Passes the fields' notifications on (the dialog is an observer of the language already).
    class FieldWatch : public Observer
    {
    public:
        explicit FieldWatch(EnterNamesDialog& dialog) : dialog_(dialog) {}
        void UpdateText(int32_t aspect, std::string text) override
        {
            (void)text;
            dialog_.OnFieldNotice(aspect);
        }

    private:
        EnterNamesDialog& dialog_;
    };

    FieldWatch watch_{*this};
    ValidatingTextPanel* forename_ = nullptr;
    ValidatingTextPanel* surname_ = nullptr;
    Button* ok_ = nullptr;
    ScopedAttachment forenameWatch_;
    ScopedAttachment surnameWatch_;
};
