#include "launcher/dialogs/launch_dialog/show_launch_dialog.h"

#include "launcher/dialogs/launch_dialog/launch_dialog_widget.h"
#include "launcher/quorvin/dialog_host.h"

void showLaunchDialog(QWidget *context, const QString &title, const QString &processPath,
                      const QString &processArguments, std::function<void()> done,
                      std::function<void(ProcessJob *)> started)
{
    DialogOptions options;
    options.size = QSize(300, 300);
    options.closeOnOutsideTap = true;
    options.cornerRadius = 8;
    auto *dialog = new LaunchDialogWidget(title, processPath, processArguments, std::move(started));
    // A copy: the one handed to the host is gone when there is no window.
    DialogHost *host = DialogHost::show(context, dialog, options, done);
    if (host)
        host->setObjectName(QStringLiteral("launchDialogHost"));
    else if (done)
        done(); // nowhere to show it: the opener must not wait forever
}
