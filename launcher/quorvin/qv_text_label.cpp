#include "launcher/quorvin/qv_text_label.h"

#include <QPainter>
#include <QStyle>
#include <QtMath>

QVTextLabel::QVTextLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void QVTextLabel::setLineHeight(std::optional<double> multiple)
{
    m_lineHeight = multiple;
    updateGeometry();
    update();
}

int QVTextLabel::naturalWidth() const
{
    return qCeil(fontMetrics().horizontalAdvance(text()));
}

QString QVTextLabel::displayedText() const
{
    const int room = contentsRect().width();
    return naturalWidth() <= room ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, room);
}

int QVTextLabel::lineBoxHeight() const
{
    if (!m_lineHeight)
        return fontMetrics().height();
    const int pixels = font().pixelSize() > 0 ? font().pixelSize() : fontInfo().pixelSize();
    return qMax(1, qRound(pixels * *m_lineHeight));
}

QSize QVTextLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {naturalWidth() + m.left() + m.right(), lineBoxHeight() + m.top() + m.bottom()};
}

QSize QVTextLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), lineBoxHeight() + m.top() + m.bottom()};
}

void QVTextLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    // A line box lower than the font's own height is centred on the glyphs.
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, displayedText());
}
