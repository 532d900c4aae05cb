#include "launcher/pages/games_page/games_page_widget.h"

#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/pages/games_page/games_page_model.h"
#include "qv_theme/quorvin_theme.h"

#include <QVBoxLayout>

GamesPageWidget::GamesPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GamesPage"));
    m_model = createModel<GamesPageModel>(this);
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

GamesPageWidget::~GamesPageWidget()
{
    m_model->dispose();
}
