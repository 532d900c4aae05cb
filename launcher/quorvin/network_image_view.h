#pragma once
// A picture from the web with a disk cache: loads only http and https
// addresses (an empty or other address shows nothing and asks nobody), fills
// its box, and cross-fades from the old picture to the new one in 500 ms.
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QVariantAnimation;

class QVNetworkImageView : public QWidget
{
    Q_OBJECT
public:
    explicit QVNetworkImageView(const QString &imageUrl = {}, QWidget *parent = nullptr);
    ~QVNetworkImageView() override;

    void setImageUrl(const QString &imageUrl);
    QString imageUrl() const { return m_url; }
    QImage image() const { return m_image; }
    // The 500 ms fade clock, 0..1; tests set its time.
    QVariantAnimation *fade() const { return m_fade; }

    // One manager for every picture, with its cache in the user's cache folder.
    static QNetworkAccessManager *network();
    static QString cacheDirectory();

signals:
    void imageLoaded();
    void loadFailed(const QString &error);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void startLoad();
    void drawCover(QPainter &p, const QImage &image, double opacity);

    QString m_url;
    QImage m_image;
    QImage m_previous;
    QPointer<QNetworkReply> m_reply;
    QVariantAnimation *m_fade;
};
