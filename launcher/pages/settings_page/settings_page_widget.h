#pragma once
// The settings page: zone, volume, downloads root, language, log retention
// and admin-client auto-launch, the system information dialog, the partner
// site, "Log Out", and the brand box and logo at the right.
#include "launcher/quorvin/quorvin_drop_down.h"
#include "qv_commons/quorvin_animations.h"

#include <QWidget>
#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QSlider;
class QVButtonWidget;
class QuorvinLanguageSelector;
class SettingsPageModel;
class SettingsSidePanel;

class SettingsPageWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSettingsColumnWidth = 580;

    explicit SettingsPageWidget(QWidget *parent = nullptr);
    ~SettingsPageWidget() override;

    SettingsPageModel *model() const { return m_model.get(); }
    const AnimationsMap &animationsMap() const { return m_animationsMap; }

    // The controls, for tests.
    QuorvinDropDown<QString> *zoneDropDown() const { return m_zoneDropDown; }
    QLabel *zoneCodeText() const { return m_zoneCodeText; }
    QSlider *volumeSlider() const { return m_volumeSlider; }
    QLabel *volumeIndicator() const { return m_volumeIndicator; }
    QLineEdit *downloadsPathField() const { return m_downloadsPathField; }
    QuorvinLanguageSelector *languageSelector() const { return m_languageSelector; }
    QuorvinDropDown<qint64> *retentionDropDown() const { return m_retentionDropDown; }
    QAbstractButton *autoLaunchCheckBox() const { return m_autoLaunchCheckBox; }
    QVButtonWidget *systemInformationButton() const { return m_systemInformationButton; }
    QVButtonWidget *partnerButton() const { return m_partnerButton; }
    QVButtonWidget *logOutButton() const { return m_logOutButton; }
    SettingsSidePanel *sidePanel() const { return m_sidePanel; }

    // What Enter in the downloads path field does.
    void submitDownloadsPath();
    // What a tap on the logo does: the credits, in Russian only.
    void onLogoTapped();

private:
    void refresh();
    void refreshZoneRow();
    void onZonePicked(const std::optional<QString> &value);
    void storeVolume();
    void placeVolumeIndicator();
    void logOut();
    QVButtonWidget *buildLogOutButton();

    std::shared_ptr<SettingsPageModel> m_model;
    AnimationsMap m_animationsMap;

    QLabel *m_title = nullptr;
    QList<std::pair<QLabel *, QString>> m_rowLabels;
    QuorvinDropDown<QString> *m_zoneDropDown = nullptr;
    QLabel *m_zoneCodeText = nullptr;
    QWidget *m_zoneControlBox = nullptr;
    QSlider *m_volumeSlider = nullptr;
    QLabel *m_volumeIndicator = nullptr;
    QLineEdit *m_downloadsPathField = nullptr;
    QuorvinLanguageSelector *m_languageSelector = nullptr;
    QuorvinDropDown<qint64> *m_retentionDropDown = nullptr;
    QAbstractButton *m_autoLaunchCheckBox = nullptr;
    QVButtonWidget *m_systemInformationButton = nullptr;
    QVButtonWidget *m_partnerButton = nullptr;
    QLabel *m_note = nullptr;
    QVButtonWidget *m_logOutButton = nullptr;
    SettingsSidePanel *m_sidePanel = nullptr;
    // While the zone question is open the drop-down holds the operator's pick.
    bool m_zoneQuestionOpen = false;
};
