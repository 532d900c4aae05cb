#pragma once
// A card of the browser's item grid: the item's picture over its kind glyph,
// title and description. The picture comes through a disk cache, from http
// and https addresses only.
#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class QNetworkReply;
class QVariantAnimation;

namespace knowledge_base_oijrvm {

class KnowledgeCardWidget : public QWidget
{
    Q_OBJECT
public:
    KnowledgeCardWidget(const KnowledgeItemStruct &item, std::function<void()> onTap, QWidget *parent = nullptr);
    ~KnowledgeCardWidget() override;

    const KnowledgeItemStruct &item() const { return m_item; }
    bool hasPicture() const { return !m_picture.isNull(); }

    // Pictures larger than this are not shown.
    static constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void loadPicture();

    KnowledgeItemStruct m_item;
    std::function<void()> m_onTap;
    QPixmap m_picture;
    QNetworkReply *m_reply = nullptr;
    QVariantAnimation *m_fadeIn = nullptr;
    QWidget *m_textPart;
};

} // namespace knowledge_base_oijrvm
