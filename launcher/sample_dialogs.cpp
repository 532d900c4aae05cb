#include "launcher/sample_dialogs.h"

#include "launcher/actions/show_system_id.h"

// One line per dialog; keep the names those of the dialogs' classes without
// "Widget".
const QMap<QString, SampleDialogOpener> &sampleDialogs()
{
    static const QMap<QString, SampleDialogOpener> openers = {
        {QStringLiteral("SystemID"), [](QWidget *page) { showSystemID(page); }},
    };
    return openers;
}
