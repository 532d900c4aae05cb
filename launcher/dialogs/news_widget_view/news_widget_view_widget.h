#pragma once
// The news viewer: the item's title in a header strip and its whole text as
// Markdown (links shown, never followed), scrolling.
#include "launcher/backend/schema/structs/news_struct.h"

#include <QWidget>
#include <memory>

class ColoredMarkdownWidget;
class NewsWidgetViewModel;
class QLabel;
class QScrollArea;

class NewsWidgetViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NewsWidgetViewWidget(const NewsStruct &news, QWidget *parent = nullptr);
    ~NewsWidgetViewWidget() override;

    QLabel *titleLabel() const { return m_title; }
    ColoredMarkdownWidget *body() const { return m_body; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::shared_ptr<NewsWidgetViewModel> m_model;
    QLabel *m_title;
    ColoredMarkdownWidget *m_body;
    QScrollArea *m_scroll;
    QWidget *m_closeBox;
};

// Opens the viewer on `news` (1024 x 860, no larger than the window; a tap
// outside closes it); done runs when it has closed.
void showNewsWidgetView(QWidget *context, const NewsStruct &news, std::function<void()> done = {});
