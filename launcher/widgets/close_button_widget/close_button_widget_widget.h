#pragma once
// The close button of every dialog, of the download panel and of the System
// ID panel: a round cancel icon that turns white under the pointer.
#include "launcher/quorvin/qv_async_callback.h"
#include "launcher/widgets/close_button_widget/close_button_widget_model.h"

#include <QWidget>
#include <functional>
#include <memory>

class QuorvinIconButton;

class CloseButtonWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CloseButtonWidgetWidget(QVAsyncCallback onTap, double opacity = 1, QWidget *parent = nullptr);
    ~CloseButtonWidgetWidget() override;

    const std::shared_ptr<CloseButtonWidgetModel> &model() const { return m_model; }
    QuorvinIconButton *button() const { return m_button; }
    double opacity() const { return m_opacity; }

private:
    std::shared_ptr<CloseButtonWidgetModel> m_model;
    QuorvinIconButton *m_button;
    double m_opacity;
};

// Embeds a close button whose model the panel owns into `box`: a tap runs
// `onClose`, a model update runs `refresh`. Both are dropped once `panel` is gone.
void embedCloseButton(const std::shared_ptr<CloseButtonWidgetModel> &model, QWidget *panel, QWidget *box,
                      const std::function<void()> &onClose, const std::function<void()> &refresh);
