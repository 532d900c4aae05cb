/*
 * Creates the information widget without a parent and hands it to a dialog host of fixed size that
 * closes on an outside tap. The host is named only when one was created.
 */
#include "launcher/dialogs/information_dialogue/show_information_dialogue.h"

#include "launcher/dialogs/information_dialogue/information_dialogue_widget.h"
#include "launcher/quorvin/dialog_host.h"

void showInformationDialogue(QWidget *context, std::function<void()> done)
{
    DialogOptions options;
    options.size = QSize(500, 560);
    options.closeOnOutsideTap = true;
    DialogHost *host = DialogHost::show(context, new InformationDialogueWidget, options, std::move(done));
    if (host)
        host->setObjectName(QStringLiteral("informationDialogue"));
}
