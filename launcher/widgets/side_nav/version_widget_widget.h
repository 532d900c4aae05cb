#pragma once
// The rail's version panel: the chosen game version and whether its files
// are synchronised (a pulsing red line while they are not).
#include "launcher/quorvin/qv_text_label.h"
#include "qv_commons/quorvin_animations.h"

#include <QWidget>
#include <memory>

class QLabel;
class VersionWidgetModel;

class VersionWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VersionWidgetWidget(QWidget *parent = nullptr);
    ~VersionWidgetWidget() override;

    void refresh();

    VersionWidgetModel *model() const { return m_model.get(); }
    QLabel *captionLabel() const { return m_caption; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *synchronizedLabel() const { return m_synchronized; }
    QLabel *notSynchronizedLabel() const { return m_notSynchronized; }
    // The one status line shown now.
    QLabel *statusLabel() const;
    // The clock of the pulse of the status line shown now; null when it does
    // not pulse.
    PageLoadEffect *statusPulse() const;

private:
    std::shared_ptr<VersionWidgetModel> m_model;
    AnimationsMap m_animationsMap;
    QLabel *m_caption;
    QLabel *m_version;
    QLabel *m_synchronized;
    QVTextLabel *m_notSynchronized;
    PageLoadEffect *m_pulse;
};
