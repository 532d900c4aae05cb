#pragma once
// The right panel of the settings page: the brand box at its bottom right
// from 280 wide, the animated logo at its top centre from 290 wide.
#include "qv_commons/quorvin_animations.h"

#include <QWidget>

class QLabel;
class SettingsLogo;

class SettingsSidePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBrandBoxMinWidth = 280;
    static constexpr int kLogoMinWidth = 290;

    explicit SettingsSidePanel(const AnimationsMap &animations, QWidget *parent = nullptr);

    // Texts from the environment and the app state.
    void refresh();

    QWidget *brandBox() const { return m_brandBox; }
    SettingsLogo *logo() const { return m_logo; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_brandBox;
    QLabel *m_brandTitle;
    QLabel *m_version;
    QLabel *m_serverName;
    SettingsLogo *m_logo;
};
