#include "launcher/pages/starting_page/zone_card.h"

#include "launcher/pages/starting_page/location_picture.h"
#include "qv_commons/display_text.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ZoneCard::ZoneCard(const DeviceStruct &record, QWidget *parent) : TapCard(parent), m_record(record)
{
    setFixedSize(300, 300);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(12);
    m_picture = new LocationPicture(record.gameZoneImageUrl(), 16, true, this);
    m_picture->setFixedHeight(200);
    column->addWidget(m_picture);
    m_title = new QLabel(qv::displayText(record.gameZoneTitle(), qv::kNameChars), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QVTextStyle style = QuorvinTheme::of().headlineSmall();
    style.fontFamily = QuorvinTheme::kDisplayFont;
    style.applyTo(m_title);
    column->addWidget(m_title);
    column->addStretch(1);
}

void ZoneCard::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void ZoneCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = QuorvinTheme::of(this);
    p.setPen(QPen(m_highlighted ? theme.primary : theme.accent1, 4));
    p.setBrush(theme.primaryBackground);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 18, 18);
}
