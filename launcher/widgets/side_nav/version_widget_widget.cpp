/*
 * Shows the current game version from QVAppState under a localised caption, with one of two status
 * lines: a green one when the version's files are synchronised, else a red one that pulses.
 * refresh reads the state again; it runs at construction, on every QVAppState change and on each
 * language change. The pulse is a looping fade whose value is copied into the red label's paint
 * opacity.
 */
#include "launcher/widgets/side_nav/version_widget_widget.h"

#include "launcher/app_state.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_text_label.h"
#include "launcher/widgets/side_nav/version_widget_model.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
const QColor kSynchronizedGreen = QuorvinTheme::of().synchronized;

QVTextLabel *plainLabel(QWidget *parent, const QVTextStyle &style)
{
    auto *label = new QVTextLabel(parent);
    style.applyTo(label);
    return label;
}

QVTextStyle display(double size, const QColor &color)
{
    QVTextStyle s;
    s.fontFamily = QuorvinTheme::kDisplayFont;
    s.fontSize = size;
    s.color = color;
    return s;
}
} // namespace

VersionWidgetWidget::VersionWidgetWidget(QWidget *parent) : QWidget(parent)
{
    m_model = createModel<VersionWidgetModel>(this);
    const LightModeTheme theme = QuorvinTheme::of(this);

    // Registered before the pulse is built, because the pulse looks the entry up by this key. It
    // is a fade from 0 to 1 over 1000 ms that loops and reverses, so the opacity swings 0 → 1 → 0.
    m_animationsMap.insert(QStringLiteral("textOnPageLoadAnimation"),
                           AnimationInfo([] {
                               return QList<AnimationEffect>{
                                   AnimationEffect::fade(0, 1000, QEasingCurve::InOutQuad, 0, 1)};
                           }, /*loop=*/true, /*reverse=*/true));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    QVTextStyle caption = theme.bodyMedium();
    caption.color = theme.george;
    m_caption = plainLabel(this, caption);
    m_version = plainLabel(this, QuorvinTheme::of().textStyle(12, 600, QuorvinTheme::of().info));
    row->addWidget(m_caption);
    row->addWidget(m_version, 1);
    column->addLayout(row);

    m_synchronized = plainLabel(this, display(14, kSynchronizedGreen));
    m_notSynchronized = plainLabel(this, display(14, theme.error));
    // The pulse is the label's own opacity, driven by the effect's clock and
    // never installed: as an effect it would take the window's picture on
    // every frame of the pulse, for as long as the files are not synchronised.
    m_pulse = new PageLoadEffect(m_animationsMap.value(QStringLiteral("textOnPageLoadAnimation")), m_notSynchronized);
    // Copies the starting opacity now, since the connection below only updates it when the
    // animation's value changes.
    m_notSynchronized->setPaintOpacity(m_pulse->currentOpacity());
    connect(m_pulse->animation(), &QVariantAnimation::valueChanged, m_notSynchronized,
            [this] { m_notSynchronized->setPaintOpacity(m_pulse->currentOpacity()); });
    column->addWidget(m_synchronized, 0, Qt::AlignLeft);
    column->addWidget(m_notSynchronized, 0, Qt::AlignLeft);

    connect(QVAppState::instance(), &QVAppState::changed, this, &VersionWidgetWidget::refresh);
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

VersionWidgetWidget::~VersionWidgetWidget()
{
    m_model->maybeDispose();
}

QLabel *VersionWidgetWidget::statusLabel() const
{
    // Uses isVisibleTo(this) rather than isVisible, so the answer still holds while the panel
    // itself is hidden.
    return m_synchronized->isVisibleTo(this) ? m_synchronized : m_notSynchronized;
}

PageLoadEffect *VersionWidgetWidget::statusPulse() const
{
    return statusLabel() == m_notSynchronized ? m_pulse : nullptr;
}

void VersionWidgetWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    const VersionStruct current = QVAppState::instance()->currentGameVersion();
    m_caption->setText(loc.getText(QStringLiteral("fp7o4if5")));
    m_version->setText(current.version());

    // A version with no synchronised flag counts as not synchronised.
    const bool synchronized = current.hasIsSynchronized() && current.isSynchronized();
    // Both lines get their text on every refresh, so a later switch between them needs no new
    // text.
    m_synchronized->setText(loc.getText(QStringLiteral("tf56rcpa")));
    m_notSynchronized->setText(loc.getText(QStringLiteral("al5i7j6x")));
    m_synchronized->setVisible(synchronized);
    m_notSynchronized->setVisible(!synchronized);
}
