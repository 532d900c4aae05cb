#pragma once
// Markdown from the backend drawn in white on the dark screens. Raw HTML in
// the source is dropped, links are only underlined (nothing opens them), the
// text cannot be selected and images are never loaded.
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
    // QTextDocument's own loadResource opens `file:` and relative addresses
    // on the UI thread: backend text could show any local picture or block
    // on a FIFO. This one gives nothing for every resource.
    class OfflineDocument : public QTextDocument
    {
    protected:
        QVariant loadResource(int type, const QUrl &name) override;
    };

    void dropImages();
    void applyStyleSheet();

    QString m_text;
    QColor m_color;
    double m_fontSize;
    mutable OfflineDocument m_document;
};
