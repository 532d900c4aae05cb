/*
 * Lays out the right panel of the settings page. A rounded brand box holds the brand title, "v."
 * with the app version, and the server name, and sits at the bottom-right corner; the animated
 * logo sits centred near the top. The constructor builds both and calls refresh, which fills the
 * texts from the environment values and the app state, fits the box to them and places everything.
 * Every resize places them again, hiding each one while the panel is narrower than its minimum
 * width.
 */
#include "launcher/pages/settings_page/settings_side_panel.h"

#include "launcher/app_state.h"
#include "launcher/environment_values.h"
#include "launcher/pages/settings_page/settings_logo.h"
#include "launcher/quorvin/rounded_box.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Gap between the brand box and the panel's right and bottom edges; it is also taken off both
// sides of the width that caps the box.
constexpr int kBrandBoxMargin = 24;
constexpr int kLogoTop = 44;

} // namespace

SettingsSidePanel::SettingsSidePanel(const AnimationsMap &animations, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsSidePanel"));
    const auto theme = QuorvinTheme::of(this);
    m_brandBox = new QVRoundedBox(
        {QuorvinTheme::of(this).secondaryBackground, QVCornerRadii::all(12), QuorvinTheme::of(this).subtleEdge}, this);
    m_brandBox->setObjectName(QStringLiteral("settingsBrandBox"));
    auto *column = new QVBoxLayout(m_brandBox);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    m_brandTitle = makePlainLabel(m_brandBox, theme.titleSmall());
    m_version = makePlainLabel(m_brandBox, 12, 400, theme.secondaryText);
    m_serverName = makePlainLabel(m_brandBox, 12, 400, theme.secondaryText);
    column->addWidget(m_brandTitle);
    column->addWidget(m_version);
    column->addWidget(m_serverName);

    m_logo = new SettingsLogo(animations, this);
    refresh();
}

void SettingsSidePanel::refresh()
{
    const auto &env = QVDevEnvironmentValues::instance();
    m_brandTitle->setText(env.appBrandTitle);
    m_version->setText(QStringLiteral("v.") + QVAppState::instance()->appVersion);
    m_serverName->setText(env.serverName);
    // Fits the box to the new texts before it is placed.
    m_brandBox->adjustSize();
    place();
}

void SettingsSidePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SettingsSidePanel::place()
{
    m_brandBox->setVisible(width() >= kBrandBoxMinWidth);
    m_logo->setVisible(width() >= kLogoMinWidth);
    // The box takes its size hint, capped to the panel's width less both margins. A 300×500 panel
    // with a 220×90 hint keeps 220×90, placed at x = 300−24−220 = 56 and y = 500−24−90 = 386. At
    // 290 wide, a 260-wide hint is cut to 242.
    const QSize box = m_brandBox->sizeHint().boundedTo(QSize(qMax(0, width() - 2 * kBrandBoxMargin), height()));
    m_brandBox->setGeometry(width() - kBrandBoxMargin - box.width(), height() - kBrandBoxMargin - box.height(),
                            box.width(), box.height());
    m_logo->move((width() - SettingsLogo::kSize) / 2, kLogoTop);
}
