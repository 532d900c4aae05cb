#pragma once
// The games page; it draws the window's title bar at its top.
#include <QWidget>
#include <memory>

class GamesPageModel;

class GamesPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GamesPageWidget(QWidget *parent = nullptr);
    ~GamesPageWidget() override;

    GamesPageModel *model() const { return m_model.get(); }

private:
    std::shared_ptr<GamesPageModel> m_model;
};
