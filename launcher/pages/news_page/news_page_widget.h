#pragma once
// The news page: the backend's news for the language in force as wrapping
// cards, "Read" opening the viewer, and a refresh button over the rail.
#include "launcher/backend/schema/structs/news_struct.h"
#include "launcher/pages/news_page/news_request.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class FlowLayout;
class LoadingIndicator;
class NewsCard;
class NewsPageModel;
class QLabel;
class QScrollArea;
class QuorvinIconButton;
class QStackedLayout;
class TimedPasses;

class NewsPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NewsPageWidget(QWidget *parent = nullptr);
    ~NewsPageWidget() override;

    NewsPageModel *model() const { return m_model.get(); }

    enum class ListState { Waiting, Cards, Empty, Failed };
    ListState listState() const { return m_state; }
    QList<NewsCard *> cards() const;
    QuorvinIconButton *refreshButton() const { return m_refreshButton; }
    TimedPasses *cardPasses() const { return m_cardPasses; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The refresh button's action; done runs when its spinner stops.
    void refreshNews(std::function<void()> done = {});

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void showAnswer();
    void addCard(const NewsStruct &news);
    void onOpened();

    std::shared_ptr<NewsPageModel> m_model;
    QLabel *m_title = nullptr;
    QStackedLayout *m_stack = nullptr;
    LoadingIndicator *m_spinner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_cardsBox = nullptr;
    FlowLayout *m_flow = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_failed = nullptr;
    QuorvinIconButton *m_refreshButton = nullptr;
    ListState m_state = ListState::Waiting;
    // The request whose answer the list shows.
    QPointer<NewsRequest> m_shownRequest;
    bool m_hasShownAnswer = false;
    // Builds the cards in short passes, so a long list never holds the
    // screen up at once; a newer answer stops it.
    TimedPasses *m_cardPasses = nullptr;
};
