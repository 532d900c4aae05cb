/*
 * Opens the system ID panel in a 375 by 200 dialog that closes on a tap outside it or when the
 * panel asks to close.
 */
#include "launcher/actions/show_system_id.h"

#include "launcher/quorvin/dialog_host.h"
#include "launcher/widgets/system_id_widget/system_id_widget_widget.h"
#include "qv_theme/quorvin_theme.h"

void showSystemID(QWidget *context, std::function<void()> done)
{
    auto *panel = new SystemIDWidgetWidget;
    DialogOptions options;
    options.size = QSize(375, 200);
    options.closeOnOutsideTap = true;
    options.barrierColor = QuorvinTheme::of().dialogBarrier;
    DialogHost *host = DialogHost::show(context, panel, options, std::move(done));
    // When no host comes back, the panel is neither named nor connected.
    if (!host)
        return;
    host->setObjectName(QStringLiteral("systemIdDialog"));
    QObject::connect(panel, &SystemIDWidgetWidget::closeRequested, host, &DialogHost::closeDialog);
}
