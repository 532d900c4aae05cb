#pragma once
// A one-line plain-text label that never cuts a text silently: what does not
// fit its width ends in an ellipsis, and it can shrink to nothing in a row.
// A line height (a multiple of the font size) sets the height of its line box.
#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <optional>

class QFont;

class QVTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QVTextLabel(QWidget *parent = nullptr);

    void setLineHeight(std::optional<double> multiple);
    // The text a paint at the current width draws.
    QString displayedText() const;
    // The width of the whole text on one line.
    int naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text's own opacity, for a fade the label paints itself (a fade
    // effect takes the window's picture on each frame). From the first call
    // on, the text is drawn once into a picture and a frame of the fade only
    // puts that picture through its opacity.
    void setPaintOpacity(double opacity);
    double paintOpacity() const { return m_paintOpacity; }
    int picturesMade() const { return m_picturesMade; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int lineBoxHeight() const;

    std::optional<double> m_lineHeight;
    double m_paintOpacity = 1;
    bool m_fades = false;
    QPixmap m_picture;
    QString m_pictureKey;
    int m_picturesMade = 0;
};

// `text` word-wrapped at `width` in `font` (line breaks kept), at most
// `maxLines` lines (0: no limit); when more would follow, the last line takes
// the rest of the text and ends in an ellipsis.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines);

// Plain text wrapped to at most a number of lines, the last one ending in an
// ellipsis when the text goes on; the whole text stays in text().
class QVLinesLabel : public QLabel
{
    Q_OBJECT
public:
    QVLinesLabel(int maxLines, QWidget *parent = nullptr);

    // The lines a paint at the current size draws.
    QStringList displayedLines() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_maxLines;
};
