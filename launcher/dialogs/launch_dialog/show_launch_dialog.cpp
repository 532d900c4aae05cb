#include "launcher/dialogs/launch_dialog/show_launch_dialog.h"

#include "launcher/dialogs/launch_dialog/launch_dialog_widget.h"
#include "launcher/quorvin/dialog_host.h"

void showLaunchDialog(QWidget *context, const QString &title, const QString &processPath,
                      const QString &processArguments, std::function<void()> done)
{
    DialogOptions options;
    options.size = QSize(300, 300);
    options.closeOnOutsideTap = true;
    options.cornerRadius = 8;
    DialogHost *host = DialogHost::show(context, new LaunchDialogWidget(title, processPath, processArguments),
                                        options, std::move(done));
    if (host)
        host->setObjectName(QStringLiteral("launchDialogHost"));
    else if (done)
        done(); // nowhere to show it: the opener must not wait forever
}
