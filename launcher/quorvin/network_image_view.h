#pragma once
// A picture from the web with a disk cache: loads only http and https
// addresses (an empty or other address shows nothing and asks nobody), fills
// its box, and cross-fades from the old picture to the new one in 500 ms.
// A few pictures load at a time; each is capped in bytes, decoded on a worker
// at the size of its box and counted against the budget of held pictures
// (bounded_picture.h). A picture it cannot take leaves the box empty and says
// why in loadFailed; one the full budget refused loads again once a view
// gives room back.
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
namespace qv {
class HttpFetch;
}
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
    // Waiting for its turn, fetching or decoding.
    bool isLoading() const;
    // Held (the default): the picture is loaded and kept. Not held: its
    // decoded picture goes back to the budget, a load waiting or running
    // stops, and only the address stays; held again, it loads once more
    // (the bytes come from the disk cache).
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    // Views waiting for a load slot start lowest first, equals in the order they asked.
    void setLoadPriority(qint64 priority) { m_loadPriority = priority; }
    // Decoded, but the budget was full: it loads again when room is given back.
    bool isWaitingForRoom() const { return m_waitingForRoom; }
    // A shape the picture is cut to, antialiased (a card's rounded corners);
    // empty: the whole box.
    void setClipPath(const QPainterPath &path);
    // The 500 ms fade clock, 0..1; tests set its time.
    QVariantAnimation *fade() const { return m_fade; }

    // One manager for every picture, with its cache in the user's cache folder.
    static QNetworkAccessManager *network();
    static QString cacheDirectory();
    // Pictures fetched or decoded at once, over all views.
    static constexpr int kLoadsAtOnce = 4;

signals:
    void imageLoaded();
    void loadFailed(const QString &error);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void startLoad();
    void fetch();
    void decodeAnswer(const QByteArray &bytes);
    void fail(const QString &error);
    void waitForRoom(const QString &error);
    void cancelLoad();
    void dropPicture();
    void takeLoadSlot();
    void releaseLoadSlot();
    void setImage(const QImage &image, qint64 heldBytes);
    void drawCover(QPainter &p, const QImage &image, double opacity);
    QSize shownSize() const;
    static void scheduleWaitingLoads();
    static void startWaitingLoads();
    // Releases held bytes and lets the views the budget refused try again.
    static void giveRoomBack(qint64 bytes);
    static void retryViewsWaitingForRoom();
    // Scaled down on a worker to cover `box` (device pixels) once, so a paint
    // only copies its middle; a picture that covers it exactly, or is smaller, is kept.
    static QImage coverImage(const QImage &image, QSize box);
    static bool coversExactly(QSize image, QSize box);

    QString m_url;
    QImage m_image;
    QImage m_previous;
    qint64 m_imageHeld = 0;
    qint64 m_previousHeld = 0;
    // The picture was decoded smaller than its file: a larger box decodes it again.
    bool m_decodedSmaller = false;
    bool m_held = true;
    bool m_waitingForRoom = false;
    // The budget's refusal is noted once, not on every try for room.
    bool m_roomRefusalNoted = false;
    qint64 m_loadPriority = 0;
    bool m_waitingForSlot = false;
    bool m_holdsSlot = false;
    quint64 m_generation = 0;
    QPointer<qv::HttpFetch> m_fetch;
    QVariantAnimation *m_fade;
    QPainterPath m_clipPath;
};
