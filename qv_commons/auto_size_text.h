#pragma once
// One line of plain text that lowers its font size in steps of 1 down to a
// minimum until it fits its width, and cuts what still does not fit with an
// ellipsis (or, when asked, wraps it onto more lines at the minimum size).
// The text is never read as rich text.
#include "qv_theme/quorvin_theme.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class AutoSizeText : public QWidget
{
    Q_OBJECT
public:
    explicit AutoSizeText(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setTextFont(const QFont &font); // its pixel size is the largest size tried
    QFont textFont() const { return m_font; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setMinimumFontSize(int pixels);
    void setAlignment(Qt::Alignment alignment);
    // Text that does not fit at the minimum size goes onto more lines, broken
    // anywhere (an identifier has no spaces), instead of being cut.
    void setWrapAtMinimum(bool wrap);
    // Lines a paint at the current width draws.
    int displayedLineCount() const;

    // What a paint at the current width draws: the size chosen and the text
    // after the ellipsis cut.
    int fittedPixelSize() const;
    QString displayedText() const;
    // The width of the whole text on one line at the full size.
    int naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont fontAt(int pixels) const;
    bool wraps() const;
    int measureFittedPixelSize() const;
    int naturalWidthAtFullSize() const;

    QString m_text;
    QFont m_font;
    QColor m_color = QuorvinTheme::of().info;
    int m_minimum = 12;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_wrap = false;
    // What the text measures, for the width it was measured at.
    struct Fitted
    {
        int width = -1;
        int pixelSize = 0;
        int naturalWidth = 0;
    };
    mutable Fitted m_fitted;
};
