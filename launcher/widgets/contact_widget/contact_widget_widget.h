#pragma once
// The support contacts: "Contact Us" over a row of tiles (WhatsApp, the
// Telegram support bot of the language in force, VKontakte). A tile whose
// address is not set is not shown; a tap opens the address.
#include "launcher/widgets/contact_widget/contact_widget_model.h"
#include "qv_commons/quorvin_animations.h"

#include <QAbstractButton>
#include <QWidget>
#include <memory>

class QLabel;
class QVariantAnimation;

// One 200 x 200 tile: the service's icon over its name bar; it glows red
// while it is the hovered tile.
class ContactCard : public QAbstractButton
{
    Q_OBJECT
public:
    ContactCard(int index, QWidget *icon, QWidget *parent = nullptr);

    int index() const { return m_index; }
    QString address() const { return m_address; }
    void setAddress(const QString &address) { m_address = address; }
    void setLabel(const QString &label);
    QString label() const;
    // Red glow on or off, over 220 ms.
    void setGlowing(bool glowing);
    bool isGlowing() const { return m_glowing; }
    // 0 (none) to 1 (full glow), following the 220 ms animation.
    double glowLevel() const { return m_glowLevel; }

signals:
    void hoverChanged(bool inside);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_index;
    QString m_address;
    QLabel *m_label;
    bool m_glowing = false;
    double m_glowLevel = 0;
    QVariantAnimation *m_glowAnimation;
};

class ContactWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ContactWidgetWidget(QWidget *parent = nullptr);
    ~ContactWidgetWidget() override;

    const std::shared_ptr<ContactWidgetModel> &model() const { return m_model; }
    const AnimationsMap &animationsMap() const { return m_animationsMap; }
    // The tiles shown now, in row order.
    QList<ContactCard *> visibleCards() const;
    ContactCard *card(int index) const;

    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ContactCard *buildCard(int index, QWidget *icon, const QString &animationKey);

    std::shared_ptr<ContactWidgetModel> m_model;
    AnimationsMap m_animationsMap;
    QLabel *m_title;
    QList<ContactCard *> m_cards;
};
