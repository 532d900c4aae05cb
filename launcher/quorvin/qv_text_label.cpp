/*
 * Provides two plain-text labels and the line-breaking helper one of them uses. QVTextLabel draws
 * a single line, cut with an ellipsis when it does not fit, with an optional line height given as
 * a multiple of the font's pixel size. Once setPaintOpacity has been called, it paints from a
 * cached pixmap at that opacity instead of drawing text directly. wrappedLines breaks text into at
 * most a given number of lines, eliding the last one, and QVLinesLabel paints those lines one line
 * spacing apart, as many as its height holds.
 */
#include "launcher/quorvin/qv_text_label.h"

#include <QPainter>
#include <QTextLayout>
#include <QStyle>
#include <QtMath>

QVTextLabel::QVTextLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void QVTextLabel::setLineHeight(std::optional<double> multiple)
{
    // None returns to the font's own height. Either way the size hint changes, so the layout is
    // told.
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
    // The text is elided only when its rounded-up width is more than the content width.
    return naturalWidth() <= room ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, room);
}

int QVTextLabel::lineBoxHeight() const
{
    if (!m_lineHeight)
        return fontMetrics().height();
    // Point-sized fonts report no pixel size, so the resolved one from fontInfo is used. For
    // example, 16 px at 1.25 gives a 20 px line box, and the result is never below 1.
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
    // The minimum width is only the margins, so layouts may squeeze the label, and the text is
    // elided instead.
    return {m.left() + m.right(), lineBoxHeight() + m.top() + m.bottom()};
}

void QVTextLabel::paintEvent(QPaintEvent *)
{
    const QColor colour = palette().color(foregroundRole());
    const auto drawText = [&](QPainter &p) {
        p.setFont(font());
        p.setPen(colour);
        // A line box lower than the font's own height is centred on the glyphs.
        p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, displayedText());
    };
    QPainter p(this);
    if (!m_fades) {
        drawText(p);
        return;
    }
    // In fade mode, an opacity of zero or below draws nothing.
    if (m_paintOpacity <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    // The key holds everything the picture depends on. A change in any of them redraws the pixmap;
    // otherwise only the opacity changes between frames.
    const QString key = QStringLiteral("%1|%2|%3x%4|%5|%6|%7")
                            .arg(text(), font().key())
                            .arg(width())
                            .arg(height())
                            .arg(colour.rgba())
                            .arg(dpr)
                            .arg(int(alignment()));
    if (key != m_pictureKey || m_picture.isNull()) {
        // The pixmap is sized in device pixels and tagged with the ratio, so it stays sharp on
        // high-density screens.
        QPixmap picture(size() * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter into(&picture);
        drawText(into);
        into.end();
        m_picture = picture;
        m_pictureKey = key;
        // Counts how many times the cached picture has been rebuilt.
        ++m_picturesMade;
    }
    p.setOpacity(m_paintOpacity);
    p.drawPixmap(0, 0, m_picture);
}

void QVTextLabel::setPaintOpacity(double opacity)
{
    // Any call, even one with the current opacity, switches the label to the cached fade path for
    // good.
    m_fades = true;
    if (opacity == m_paintOpacity)
        return;
    m_paintOpacity = opacity;
    update();
}

QStringList wrappedLines(const QString &source, const QFont &font, int width, int maxLines)
{
    QStringList out;
    // A width of zero or less gives no lines.
    if (width <= 0)
        return out;
    QString text = source;
    // Newlines become Unicode line separators, which QTextLayout treats as forced breaks.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2, the check runs on the second line. If that line ends before the text
        // does, the rest of the text, with whitespace collapsed, is elided into it instead. A
        // maxLines of 0 or less means no limit.
        if (maxLines > 0 && out.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size()) {
            // The last line shown takes the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            out.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Each line is trimmed of the spaces left at its break.
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

QVLinesLabel::QVLinesLabel(int maxLines, QWidget *parent) : QLabel(parent), m_maxLines(maxLines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QStringList QVLinesLabel::displayedLines() const
{
    const int lineSpacing = qMax(1, fontMetrics().lineSpacing());
    // The number of lines the height holds, at least one. For example, 50 px with 18 px spacing
    // gives 2, capped further by a positive maximum line count.
    const int fitting = qMax(1, contentsRect().height() / lineSpacing);
    return wrappedLines(text(), font(), contentsRect().width(), m_maxLines > 0 ? qMin(m_maxLines, fitting) : fitting);
}

void QVLinesLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect box = contentsRect();
    const int lineSpacing = fontMetrics().lineSpacing();
    // Lines stack from the top of the content box, one line spacing apart, each drawn in a
    // single-line rectangle with the label's alignment.
    int y = box.top();
    for (const QString &line : displayedLines()) {
        p.drawText(QRect(box.left(), y, box.width(), lineSpacing), int(alignment()) | Qt::TextSingleLine, line);
        y += lineSpacing;
    }
}
