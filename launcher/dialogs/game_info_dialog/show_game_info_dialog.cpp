/*
 * Builds the info widget for one game and lets the dialog host show it at the full window size,
 * closing on a tap outside. The widget's close request is wired to the host's close only when a
 * host was returned; with none, the host is neither named nor wired.
 */
#include "launcher/dialogs/game_info_dialog/show_game_info_dialog.h"

#include "launcher/dialogs/game_info_dialog/game_info_dialog_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "qv_commons/focus_drop.h"

void showGameInfoDialog(QWidget *context, const GameMetadataStruct &game, std::function<void()> done)
{
    auto *dialog = new GameInfoDialogWidget(game);
    dropFocusOnFreeTap(dialog);
    DialogOptions options;
    // The host bounds the box by the window, and keeps it so on resizes.
    options.size = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    options.closeOnOutsideTap = true;
    DialogHost *host = DialogHost::show(context, dialog, options, std::move(done));
    if (!host)
        return;
    host->setObjectName(QStringLiteral("gameInfoDialog"));
    // The host is the receiver, so Qt drops this connection once the host is destroyed.
    QObject::connect(dialog, &GameInfoDialogWidget::closeRequested, host, &DialogHost::closeDialog);
}
