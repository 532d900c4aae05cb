#include "launcher/actions/show_system_id.h"

#include "launcher/quorvin/dialog_host.h"
#include "launcher/widgets/system_id_widget/system_id_widget_widget.h"

void showSystemID(QWidget *context, std::function<void()> done)
{
    auto *panel = new SystemIDWidgetWidget;
    DialogOptions options;
    options.size = QSize(375, 200);
    options.closeOnOutsideTap = true;
    options.barrierColor = QColor::fromRgba(0x8A000000);
    DialogHost *host = DialogHost::show(context, panel, options, std::move(done));
    if (!host)
        return;
    host->setObjectName(QStringLiteral("systemIdDialog"));
    QObject::connect(panel, &SystemIDWidgetWidget::closeRequested, host, &DialogHost::closeDialog);
}
