/*
 * Wraps the text widget in a DialogHost sized to 95 % of the context's window and wires its close
 * request to the host. It returns without showing anything when there is no context or no window.
 */
#include "launcher/dialogs/change_log_dialog/show_change_log_dialog.h"

#include "launcher/dialogs/change_log_dialog/change_log_dialogue_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "qv_commons/focus_drop.h"

void showChangeLogDialog(QWidget *context, const QString &title, const QString &markdown,
                         std::function<void()> done)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    auto *dialog = new ChangeLogDialogueWidget(markdown, title);
    dropFocusOnFreeTap(dialog);
    DialogOptions options;
    // A 1000 by 800 window gives a 950 by 760 dialog.
    options.size = QSize(qRound(window->width() * 0.95), qRound(window->height() * 0.95));
    options.closeOnOutsideTap = true;
    options.cornerRadius = 20;
    DialogHost *host = DialogHost::show(context, dialog, options, std::move(done));
    if (!host)
        return;
    host->setObjectName(QStringLiteral("changeLogDialog"));
    QObject::connect(dialog, &ChangeLogDialogueWidget::closeRequested, host, &DialogHost::closeDialog);
}
