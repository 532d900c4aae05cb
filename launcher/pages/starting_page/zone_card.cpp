#include "launcher/pages/starting_page/zone_card.h"

#include "launcher/pages/starting_page/location_picture.h"
#include "qv_commons/display_text.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kSide = 300;
constexpr int kFrame = 4;
constexpr int kPictureHeight = 200;
constexpr int kTitleGap = 12;
constexpr int kTitleInset = 12; // keeps the text off the frame

// The text whole when, wrapped at `width`, it fits `room` pixels high, else its
// longest start that does with an ellipsis. The height is the laid-out text's
// own: a Chinese title is drawn in the taller fallback font, whose lines a
// budget of the display font's line spacing does not hold.
QString wrappedWithEllipsis(const QString &text, const QFontMetrics &metrics, int width, int room)
{
    // A word longer than the line stays whole and runs past it, so the width counts too.
    const auto fits = [&](const QString &candidate) {
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, room * 4), Qt::TextWordWrap, candidate);
        return needed.height() <= room && needed.width() <= width;
    };
    if (fits(text))
        return text;
    const QChar ellipsis(0x2026);
    qsizetype kept = 0;
    qsizetype tooLong = text.size();
    while (tooLong - kept > 1) {
        const qsizetype mid = (kept + tooLong) / 2;
        if (fits(text.left(mid).trimmed() + ellipsis))
            kept = mid;
        else
            tooLong = mid;
    }
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept).trimmed() + ellipsis;
}
} // namespace

ZoneCard::ZoneCard(const DeviceStruct &record, QWidget *parent) : TapCard(parent), m_record(record)
{
    setFixedSize(kSide, kSide);
    setFocusMarkRadius(20);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kFrame, kFrame, kFrame, kFrame);
    column->setSpacing(kTitleGap);
    m_picture = new LocationPicture(record.gameZoneImageUrl(), 16, true, this);
    m_picture->setFixedHeight(kPictureHeight);
    column->addWidget(m_picture);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    m_title->setContentsMargins(kTitleInset, 0, kTitleInset, 0);
    QVTextStyle style = QuorvinTheme::of().headlineSmall();
    style.fontFamily = QuorvinTheme::kDisplayFont;
    style.applyTo(m_title);
    // The title has the room under the picture, above a frame's width of air.
    const int titleHeight = kSide - 2 * kFrame - kPictureHeight - kTitleGap - kFrame;
    const int titleWidth = kSide - 2 * kFrame - 2 * kTitleInset;
    m_title->setFixedHeight(titleHeight);
    const QFontMetrics metrics = m_title->fontMetrics();
    const QString title = qv::displayText(record.gameZoneTitle(), qv::kNameChars);
    const QString shown = wrappedWithEllipsis(title, metrics, titleWidth, titleHeight);
    m_title->setText(shown);
    if (shown != title)
        m_title->setToolTip(title);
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
