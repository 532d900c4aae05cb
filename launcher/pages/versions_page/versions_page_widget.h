#pragma once
// The versions page; it draws the window's title bar at its top.
#include <QWidget>
#include <memory>

class VersionsPageModel;

class VersionsPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VersionsPageWidget(QWidget *parent = nullptr);
    ~VersionsPageWidget() override;

    VersionsPageModel *model() const { return m_model.get(); }

private:
    std::shared_ptr<VersionsPageModel> m_model;
};
