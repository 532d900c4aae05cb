#include "launcher/actions/show_system_id.h"

#include "launcher/actions/data_action_support.h"
#include "launcher/widgets/system_id_widget/system_id_widget_widget.h"

#include <QDialog>
#include <QVBoxLayout>

void showSystemID(QWidget *context, std::function<void()> done)
{
    auto *dialog = new QDialog(context ? context->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog);
    dialog->setObjectName(QStringLiteral("systemIdDialog"));
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new SystemIDWidgetWidget(dialog);
    panel->setFixedSize(375, 200);
    layout->addWidget(panel);
    auto finish = data_actions::guarded(context, std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [finish](int) { finish(); });
    dialog->open();
}
