#pragma once
// The wiki page; it draws the window's title bar at its top.
#include <QWidget>
#include <memory>

class WikiPageModel;

class WikiPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WikiPageWidget(QWidget *parent = nullptr);
    ~WikiPageWidget() override;

    WikiPageModel *model() const { return m_model.get(); }

private:
    std::shared_ptr<WikiPageModel> m_model;
};
