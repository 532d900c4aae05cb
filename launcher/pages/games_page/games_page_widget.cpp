#include "launcher/pages/games_page/games_page_widget.h"

#include "launcher/pages/games_page/games_page_model.h"
#include "launcher/widgets/page_frame/page_frame.h"

GamesPageWidget::GamesPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GamesPage"));
    m_model = createModel<GamesPageModel>(this);
    setUpPageFrame(this, QColor::fromRgba(0xFF1C1C1C));
}

GamesPageWidget::~GamesPageWidget()
{
    m_model->dispose();
}
