#pragma once
// The settings page; it draws the window's title bar at its top.
#include <QWidget>
#include <memory>

class SettingsPageModel;

class SettingsPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPageWidget(QWidget *parent = nullptr);
    ~SettingsPageWidget() override;

    SettingsPageModel *model() const { return m_model.get(); }

private:
    std::shared_ptr<SettingsPageModel> m_model;
};
