#pragma once
// Markdown from the backend drawn in white on the dark screens. Raw HTML in
// the source is dropped, links are only underlined (nothing opens them), the
// text cannot be selected and no picture is ever loaded from an address: a
// picture written into the text (`data:image/...;base64,`) is shown within the
// limits of bounded_picture.h, decoded on a worker, and one it cannot take
// reads "Picture not shown". The source is cut to qv::kMarkdownChars.
#include "qv_theme/quorvin_theme.h"

#include <QColor>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <optional>

class ColoredMarkdownWidget : public QWidget
{
    Q_OBJECT
public:
    ColoredMarkdownWidget(const QString &text, QColor color = QuorvinTheme::of().info, double fontSize = 16,
                          QWidget *parent = nullptr);
    ~ColoredMarkdownWidget() override;

    void setText(const QString &text);
    QString text() const { return m_text; }
    const QTextDocument *document() const { return &m_document; }

    // Pictures written into one text that are shown at most.
    static constexpr int kMaxPictures = 20;
    // Pictures still being decoded.
    int picturesPending() const { return m_pending; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Every picture of the text is shown or refused.
    void picturesSettled();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    struct Picture
    {
        QString base64;
        QString refusal;  // why it is not shown, set before decoding
    };

    // QTextDocument's own loadResource opens `file:` and relative addresses
    // on the UI thread: backend text could show any local picture or block
    // on a FIFO. This one gives nothing but the pictures of the text.
    class OfflineDocument : public QTextDocument
    {
    protected:
        QVariant loadResource(int type, const QUrl &name) override;
    };

    // The source with each written-in picture replaced by a short name.
    QString takePictures(const QString &text);
    void dropImages();
    void decodePictures();
    void showPicture(int index, const QImage &image);
    void refusePicture(int index, const QString &why);
    std::optional<QTextCursor> pictureCursor(int index);
    QString refusalText() const;
    QTextCharFormat refusalFormat() const;
    void releasePictures();
    void applyStyleSheet();

    QString m_text;
    QList<Picture> m_pictures;
    qint64 m_heldBytes = 0;
    int m_pending = 0;
    bool m_decodeWhenSized = false;
    quint64 m_generation = 0;
    QColor m_color;
    double m_fontSize;
    mutable OfflineDocument m_document;
};
