/*
 * Builds the options for the credits dialog, a 900 x 900 box that an outside tap leaves open,
 * drawn over the theme's credits barrier colour, and hands a new TitlesDialogWidget to DialogHost
 * along with `done`.
 */
#include "launcher/dialogs/titles_dialog/show_titles_dialog.h"

#include "launcher/dialogs/titles_dialog/titles_dialog_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "qv_theme/quorvin_theme.h"

void showTitlesDialog(QWidget *context, std::function<void()> done)
{
    DialogOptions options;
    options.size = QSize(900, 900);
    options.closeOnOutsideTap = false;
    options.barrierColor = QuorvinTheme::of().creditsBarrier;
    DialogHost::show(context, new TitlesDialogWidget, options, std::move(done));
}
