#pragma once
// The browser's grid of knowledge cards: a plain host that paints each card's
// drop shadow under it from one picture made once, so a card's repaint (its
// picture fading in) costs no off-screen render and no blur.
#include <QImage>
#include <QWidget>

namespace knowledge_base_oijrvm {

class KnowledgeCardGrid : public QWidget
{
    Q_OBJECT
public:
    explicit KnowledgeCardGrid(QWidget *parent = nullptr);

    // How far a card's shadow reaches past its edges.
    static constexpr int kShadowMargin = 8;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &shadowFor(QSize card, qreal ratio);

    QImage m_shadow;
};

} // namespace knowledge_base_oijrvm
