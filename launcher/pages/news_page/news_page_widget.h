#pragma once
// The news page; it draws the window's title bar at its top.
#include <QWidget>
#include <memory>

class NewsPageModel;

class NewsPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NewsPageWidget(QWidget *parent = nullptr);
    ~NewsPageWidget() override;

    NewsPageModel *model() const { return m_model.get(); }

private:
    std::shared_ptr<NewsPageModel> m_model;
};
