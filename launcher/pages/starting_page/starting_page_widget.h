#pragma once
// The starting page; it draws the window's title bar at its top.
#include <QWidget>
#include <memory>

class StartingPageModel;

class StartingPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StartingPageWidget(QWidget *parent = nullptr);
    ~StartingPageWidget() override;

    StartingPageModel *model() const { return m_model.get(); }

private:
    std::shared_ptr<StartingPageModel> m_model;
};
