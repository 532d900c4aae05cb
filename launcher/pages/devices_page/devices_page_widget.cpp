#include "launcher/pages/devices_page/devices_page_widget.h"

#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/pages/devices_page/devices_page_model.h"
#include "qv_theme/quorvin_theme.h"

#include <QVBoxLayout>

DevicesPageWidget::DevicesPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DevicesPage"));
    m_model = createModel<DevicesPageModel>(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of(this).primaryBackground);
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new WindowsButtonsBar(QColor::fromRgba(0xFFE81134), std::nullopt, this));
    layout->addStretch(1);
}

DevicesPageWidget::~DevicesPageWidget()
{
    m_model->dispose();
}
