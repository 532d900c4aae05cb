#include "launcher/pages/news_page/news_page_widget.h"

#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/pages/news_page/news_page_model.h"
#include "qv_theme/quorvin_theme.h"

#include <QVBoxLayout>

NewsPageWidget::NewsPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewsPage"));
    m_model = createModel<NewsPageModel>(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of(this).primaryBackground);
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new WindowsButtonsBar(QColor::fromRgba(0xFFE81134), QColor::fromRgba(0xFF1C1C1C), this));
    layout->addStretch(1);
}

NewsPageWidget::~NewsPageWidget()
{
    m_model->dispose();
}
