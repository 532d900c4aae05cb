#pragma once
// A card of the browser's item grid: the item's picture over its kind glyph,
// title and description. The picture comes through a disk cache, from http
// and https addresses only, redirected only within its origin, and is decoded
// on a picture worker at the card's size (qv_commons/bounded_picture.h).
#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QVariantAnimation;
namespace qv {
class HttpFetch;
}

namespace knowledge_base_oijrvm {

class KnowledgeCardWidget : public QWidget
{
    Q_OBJECT
public:
    KnowledgeCardWidget(const KnowledgeItemStruct &item, std::function<void()> onTap, QWidget *parent = nullptr);
    ~KnowledgeCardWidget() override;

    const KnowledgeItemStruct &item() const { return m_item; }
    bool hasPicture() const { return !m_picture.isNull(); }
    // The decoded picture the card holds: its own size, never the file's.
    QSize pictureSize() const { return m_picture.size(); }
    bool isLoadingPicture() const { return m_fetch || m_decoding; }

    // Pictures larger than this are not shown.
    static constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;
    // Runs on the thread that decodes each card picture.
    static void setDecodeObserverForTesting(std::function<void()> observer);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void loadPicture();
    void decodePicture(const QByteArray &bytes);
    void showPicture(const QImage &picture);
    void fitPictureToBox();
    // Where the picture is drawn: the card above its text.
    QRect pictureBox() const;

    KnowledgeItemStruct m_item;
    std::function<void()> m_onTap;
    QImage m_picture;
    qint64 m_pictureHeld = 0;
    // m_picture scaled and cut to the picture's box on a worker, made again only when the box changes.
    QImage m_shown;
    QSize m_shownFor; // the box in pixels m_shown was asked for
    qv::HttpFetch *m_fetch = nullptr;
    bool m_decoding = false;
    QVariantAnimation *m_fadeIn = nullptr;
    QWidget *m_textPart;
};

} // namespace knowledge_base_oijrvm
