#pragma once
// The devices page; it draws the window's title bar at its top.
#include <QWidget>
#include <memory>

class DevicesPageModel;

class DevicesPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DevicesPageWidget(QWidget *parent = nullptr);
    ~DevicesPageWidget() override;

    DevicesPageModel *model() const { return m_model.get(); }

private:
    std::shared_ptr<DevicesPageModel> m_model;
};
