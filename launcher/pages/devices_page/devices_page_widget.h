#pragma once
// The devices page: one card per headset slot, live from the headset agents'
// server (which opening this page starts), and "Launch Game" for all of them.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class DeviceSlotCard;
class DevicesPageModel;
class EmptyListWidgetWidget;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVButtonWidget;

class DevicesPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DevicesPageWidget(QWidget *parent = nullptr);
    ~DevicesPageWidget() override;

    DevicesPageModel *model() const { return m_model.get(); }

    void refresh();

    QList<DeviceSlotCard *> cards() const { return m_cards; }
    EmptyListWidgetWidget *emptyList() const { return m_empty; }
    QWidget *monitorIndicator() const { return m_indicator; }
    QVButtonWidget *launchButton() const { return m_launch; }
    QLabel *titleLabel() const { return m_title; }
    // Why the headsets cannot connect (a port another program holds); hidden
    // while the server listens.
    QLabel *monitorProblem() const { return m_problem; }

private:
    void runFirstFrame();
    void launchGame(std::function<void()> done);
    void tellLaunchFailed(const QString &error);

    std::shared_ptr<DevicesPageModel> m_model;
    QLabel *m_title = nullptr;
    QWidget *m_indicator = nullptr;
    QLabel *m_indicatorText = nullptr;
    QLabel *m_problem = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    EmptyListWidgetWidget *m_empty = nullptr;
    QList<DeviceSlotCard *> m_cards;
    qsizetype m_leftOutOf = 0;  // the headsets count last logged as cut
    QVButtonWidget *m_launch = nullptr;
};
