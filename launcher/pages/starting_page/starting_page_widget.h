#pragma once
// The starting page, where every run enters the game screens: a PC with a
// chosen zone goes on to the versions page at once; otherwise it shows the
// PC's zone records as cards, the code form (a zone's PIN or a pairing
// code), or the game server a PIN chose, over the blurred background video.
#include "launcher/backend/schema/structs/device_struct.h"
#include "qv_commons/quorvin_animations.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class ActivationCodeForm;
class ContactLinkCard;
class KeyedDebouncer;
class LocationPicture;
class QLabel;
class QScrollArea;
class QVTextLabel;
class QuorvinIconButton;
class RainbowAnimatedWidget;
class StartBusinessTextWidget;
class StartingPageModel;
class ZoneCard;

class StartingPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StartingPageWidget(QWidget *parent = nullptr);
    ~StartingPageWidget() override;

    StartingPageModel *model() const { return m_model.get(); }
    void refresh();

    // The operator's actions, as the controls run them.
    void pressActivate(std::function<void()> done = {});
    void tapZone(const DeviceStruct &record);
    void tapGameServer();
    void pressRefresh(std::function<void()> done = {});
    void pressBack(std::function<void()> done = {});

    // Which centre state shows: "loading" (also while a kept PIN waits for
    // its answer), "zones", "form" or "server".
    QString centreState() const;
    ActivationCodeForm *codeForm() const { return m_form; }
    // The line under "Loading.." while a kept PIN waits for its answer.
    QLabel *waitingLine() const { return m_waitingLine; }
    QList<ZoneCard *> zoneCards() const;
    QWidget *gameServerCard() const { return m_serverCard; }
    QVTextLabel *gameServerTitle() const { return m_serverTitle; }
    QuorvinIconButton *refreshButton() const { return m_refreshButton; }
    QuorvinIconButton *backButton() const { return m_backButton; }
    QuorvinIconButton *infoButton() const { return m_infoButton; }
    QWidget *contactLinks() const { return m_contacts; }
    QLabel *contactsHeading() const { return m_contactsHeading; }
    QScrollArea *zoneRow() const { return m_zones; }
    ContactLinkCard *telegramCard() const { return m_telegram; }
    ContactLinkCard *whatsAppCard() const { return m_whatsApp; }
    ContactLinkCard *vkCard() const { return m_vk; }
    QWidget *backgroundVideo() const { return m_video; }
    StartBusinessTextWidget *startBusinessText() const { return m_startText; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void firstFrame();
    void afterPinCheck();
    void startTimers();
    void refreshTick();
    void countdownTick();
    void reloadDevices(bool *flag, std::function<void()> done, bool quiet = false);
    void rebuildZoneCards();
    void showVideo();
    void placeChildren();
    void putCodeFormFirstInTabOrder();
    void openContact(const QString &address);
    void finishPress(std::function<void()> done);

    std::shared_ptr<StartingPageModel> m_model;
    AnimationsMap m_animationsMap;
    KeyedDebouncer *m_debouncer;
    QList<DeviceStruct> m_shownDevices;
    bool m_zoneCardsBuilt = false;

    QPointer<QWidget> m_video;
    QWidget *m_veil;
    QWidget *m_loading;
    QLabel *m_loadingLabel;
    QLabel *m_waitingLine;
    QScrollArea *m_zones;
    QWidget *m_zoneRow;
    QWidget *m_formBox;
    ActivationCodeForm *m_form;
    QWidget *m_serverBox;
    QLabel *m_serverHeading;
    QWidget *m_serverCard;
    QVTextLabel *m_serverTitle;
    QWidget *m_header;
    QLabel *m_brand;
    QLabel *m_launcherWord;
    QWidget *m_refreshBox;
    QuorvinIconButton *m_refreshButton;
    QWidget *m_refreshSpinner;
    QWidget *m_titleBar;
    RainbowAnimatedWidget *m_startLine;
    StartBusinessTextWidget *m_startText = nullptr;
    QWidget *m_contacts;
    QLabel *m_contactsHeading;
    ContactLinkCard *m_telegram;
    ContactLinkCard *m_whatsApp;
    ContactLinkCard *m_vk;
    QuorvinIconButton *m_backButton;
    QWidget *m_versionBlock;
    QLabel *m_versionLabel;
    QLabel *m_serverNameLabel;
    QuorvinIconButton *m_infoButton;
};
