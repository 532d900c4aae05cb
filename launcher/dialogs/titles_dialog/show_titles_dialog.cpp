#include "launcher/dialogs/titles_dialog/show_titles_dialog.h"

// The credits dialog is not built yet: until it is, opening it does nothing.
void showTitlesDialog(QWidget *context, std::function<void()> done)
{
    Q_UNUSED(context);
    Q_UNUSED(done);
}
