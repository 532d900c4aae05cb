#pragma once
// Markdown from the backend drawn in white on the dark screens. Raw HTML in
// the source is dropped, links are only underlined (nothing opens them) and
// the text cannot be selected.
#include <QColor>
#include <QTextDocument>
#include <QWidget>

class ColoredMarkdownWidget : public QWidget
{
    Q_OBJECT
public:
    ColoredMarkdownWidget(const QString &text, QColor color = Qt::white, double fontSize = 16,
                          QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    const QTextDocument *document() const { return &m_document; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void applyStyleSheet();

    QString m_text;
    QColor m_color;
    double m_fontSize;
    mutable QTextDocument m_document;
};
