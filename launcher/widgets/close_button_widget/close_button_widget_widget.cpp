/*
 * Builds a dialog close control: a round 40-pixel icon button centred in a layout with no margins,
 * which an opacity effect can fade. embedCloseButton wraps that control with a model the panel
 * owns and guards both its tap and its refresh callbacks against the panel being gone.
 */
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"

#include "launcher/quorvin/quorvin_icon_button.h"
#include "qv_commons/quorvin_model.h"
#include "qv_theme/quorvin_theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>

CloseButtonWidgetWidget::CloseButtonWidgetWidget(QVAsyncCallback onTap, double opacity, QWidget *parent)
    : QWidget(parent), m_opacity(opacity)
{
    m_model = createModel<CloseButtonWidgetModel>(this);
    const auto theme = QuorvinTheme::of(this);
    QuorvinIconButton::Params p;
    p.icon = QVIcon::material(0xe5c9, 24, theme.george); // cancel
    p.borderRadius = 20;
    p.buttonSize = 40;
    p.hoverIconColor = QuorvinTheme::of().info;
    p.showLoadingIndicator = false;
    p.onPressed = std::move(onTap);
    m_button = new QuorvinIconButton(std::move(p), this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button, 0, Qt::AlignCenter);
    // At 1 or above no effect is made; below that the value is clamped, so a negative opacity
    // gives 0.
    if (opacity < 1) {
        auto *effect = new QGraphicsOpacityEffect(m_button);
        effect->setOpacity(qBound(0.0, opacity, 1.0));
        m_button->setGraphicsEffect(effect);
    }
}

CloseButtonWidgetWidget::~CloseButtonWidgetWidget()
{
    m_model->maybeDispose();
}

void embedCloseButton(const std::shared_ptr<CloseButtonWidgetModel> &model, QWidget *panel, QWidget *box,
                      const std::function<void()> &onClose, const std::function<void()> &refresh)
{
    // Both lambdas hold this weak pointer, so a tap or a model update that arrives after the panel
    // is destroyed does nothing.
    QPointer<QWidget> self(panel);
    QWidget *close = wrapWithModel<CloseButtonWidgetModel>(
        model,
        [self, onClose](QWidget *host) {
            return new CloseButtonWidgetWidget(QVAsyncCallback(std::function<void()>([self, onClose] {
                                                   if (self)
                                                       onClose();
                                               })),
                                               1, host);
        },
        [self, refresh] {
            if (self)
                refresh();
        },
        box);
    qv_detail::adoptSingleChild(box, close);
}
