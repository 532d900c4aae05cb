#pragma once
// "Contact Us to get Access" beside the code form: one card per support
// channel that has an address (Telegram, WhatsApp, VKontakte); a tap opens
// the address through launchURL.
#include "launcher/pages/starting_page/tap_card.h"

#include <QWidget>

class QLabel;
class QGraphicsDropShadowEffect;
class QVariantAnimation;
class QVIconWidget;

class ContactLinkCard : public TapCard
{
    Q_OBJECT
public:
    ContactLinkCard(QWidget *icon, const QString &label, QWidget *parent = nullptr);

    // The red glow of the card under the pointer, changing over 220 ms.
    void setGlowing(bool glowing);
    bool isGlowing() const { return m_glowing; }
    QLabel *label() const { return m_label; }
    QWidget *icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_icon;
    QLabel *m_label;
    QGraphicsDropShadowEffect *m_glow;
    QVariantAnimation *m_glowAnimation;
    bool m_glowing = false;
};

// The VKontakte logo: the brand glyph on a small white square.
class VkLogo : public QWidget
{
public:
    explicit VkLogo(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
