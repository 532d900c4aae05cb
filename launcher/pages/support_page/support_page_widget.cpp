#include "launcher/pages/support_page/support_page_widget.h"

#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/pages/support_page/support_page_model.h"
#include "qv_theme/quorvin_theme.h"

#include <QVBoxLayout>

SupportPageWidget::SupportPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SupportPage"));
    m_model = createModel<SupportPageModel>(this);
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

SupportPageWidget::~SupportPageWidget()
{
    m_model->dispose();
}
