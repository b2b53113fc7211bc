// KeepDamagedFileAside: a settings file that cannot be read is moved aside and the user is told.
#include "config/damaged_file.h"

#include "base/debug/debug.h"
#include "config/global_config.h"
#include "config/global_config_ui.h"
#include "config/safe_file.h"

std::string KeepDamagedFileAside(const std::string& path, const DamagedFileNotice& notice, bool linksToo)
{
    GlobalConfigUi* ui = GlobalConfig::GetUi();
    // The move comes first because its result selects the text, the path shown and the icon. An
    // empty result means the file is still at path, and passing it on tells the caller not to save
    // over it.
    const std::string aside = MoveFileAside(path, linksToo);
    if (aside.empty())
    {
        ui->ShowMessage(ui->Translate(notice.caption), ui->Translate(notice.keptText) + "\n" + path,
                        GlobalConfigUi::IconError);
        return aside;
    }
    DEBUG_ERROR("%s %s", notice.movedLog, LogSafeText(aside).c_str());
    ui->ShowMessage(ui->Translate(notice.caption), ui->Translate(notice.movedText) + "\n" + aside,
                    GlobalConfigUi::IconWarning);
    return aside;
}
