#pragma once
// The support page; it draws the window's title bar at its top.
#include <QWidget>
#include <memory>

class SupportPageModel;

class SupportPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SupportPageWidget(QWidget *parent = nullptr);
    ~SupportPageWidget() override;

    SupportPageModel *model() const { return m_model.get(); }

private:
    std::shared_ptr<SupportPageModel> m_model;
};
