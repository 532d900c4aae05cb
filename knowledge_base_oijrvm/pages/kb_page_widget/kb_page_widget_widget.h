#pragma once
// The knowledge-base browser a host page embeds: the tree of a partner's top
// items at the left, the current folder's (or a search's) items as cards, or
// an opened page's content, with Home, Back and a breadcrumb of the trail.
// Every answer is bound to the browser: once it is gone, late answers are
// dropped.
#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"
#include "qv_commons/api_manager.h"
#include "qv_theme/quorvin_theme.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class KeyedDebouncer;
class LoadingIndicator;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class TimedPasses;

namespace knowledge_base_oijrvm {

class ElidedText;
class FlowLayout;
class KBCellWidgetWidget;
class KBPageWidgetModel;
class KnowledgeListPanel;
class QVButtonWidget;
class QuorvinIconButton;

struct KBPageParams
{
    std::optional<qint64> pageId;
    qint64 partnerId = 232;
    QString languageCode = QStringLiteral("en");
    QColor accentColor = QuorvinTheme::of().accent1;
    QColor errorColor = QuorvinTheme::of().primary;
    bool isLightTheme = true;
    QStringList tags;
    bool showShare = true;
};

class KBPageWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KBPageWidgetWidget(const KBPageParams &params, QWidget *parent = nullptr);
    ~KBPageWidgetWidget() override;

    // How a host embeds the browser: on its lent `model`, inside the returned
    // host widget; a change inside runs `hostRefresh` while `hostPage` lives.
    static QWidget *embed(const std::shared_ptr<KBPageWidgetModel> &model, const KBPageParams &params,
                          QWidget *hostPage, const std::function<void()> &hostRefresh, QWidget *parent,
                          KBPageWidgetWidget **browser);

    // The host's values at its rebuild (partner and language may change).
    void setParams(const KBPageParams &params);
    const KBPageParams &params() const { return m_params; }
    KBPageWidgetModel *model() const { return m_model.get(); }
    // A build: everything drawn anew from the model; the lists are asked for.
    void refresh();

    // Cache keys: no two lists share one (knowledgeListKey).
    QString treeKey() const;
    QString gridKey() const;

    // The operator's actions.
    void home();
    void back();
    void openTreeItem(const KnowledgeItemStruct &item, std::function<void()> done = {});
    void openSubItem(const KnowledgeItemStruct &parent, const KnowledgeItemStruct &child,
                     std::function<void()> done = {});
    void openCard(const KnowledgeItemStruct &item, std::function<void()> done = {});
    void setSearchText(const QString &text); // as typed
    void clearSearch();
    void toggleList();
    // Copies the open item's link; does nothing while the partner site's address is unset.
    void share();
    void linkClicked(const QString &url, std::function<void()> done = {});

    // Ends when the grid's answer has arrived, at once when no grid asks,
    // and at the latest after kWaitTimeoutMs.
    void waitForApiRequestCompleted(std::function<void()> done);
    static constexpr int kWaitTimeoutMs = 35000;
    void setWaitTimeoutForTesting(int ms) { m_waitTimeoutMs = ms; }
    static constexpr int kSearchDebounceMs = 500;

    // What the operator sees (for tests and the host).
    QString breadcrumbText() const;
    bool isBackEnabled() const;
    bool isTreeShown() const;
    bool isSpinnerShown() const;
    bool isSearchShown() const;
    bool isShareShown() const;
    bool isNotFoundShown() const;
    QList<KnowledgeItemStruct> shownCards() const;
    QList<KBCellWidgetWidget *> treeCells() const;
    // The module's CustomWebViewWidget of the open page, if shown.
    QWidget *pageView() const { return m_pageView; }
    QLineEdit *searchField() const { return m_search; }
    QString lastChangesText() const;

signals:
    void gridAnswered();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void firstFrame();
    void build();
    void buildTree();
    void buildGrid();
    // `total`: the elements of the answer's list, shown or not.
    // Draw what each list panel shows.
    void showTreeItems();
    void showGridItems();
    // The error dialog with why a list failed, unless one is open already.
    void showListFailure(const QString &reason);
    // Closed by the operator: the failed lists are asked again at once.
    void listFailureClosed();
    // Items came: the dialog goes once no list is failed.
    void closeListFailureIfMended();
    void dropGridKey();
    bool isPageShown() const;
    void reloadItem(const KnowledgeItemStruct &item, std::function<void()> done);
    void placeSpinner();
    static QString shareAddress();
    void updateModel(const std::function<void()> &fn);

    KBPageParams m_params;
    std::shared_ptr<KBPageWidgetModel> m_model;
    int m_waitTimeoutMs = kWaitTimeoutMs;
    KeyedDebouncer *m_debouncer;
    // The tree's cells and the grid's cards are built in timed passes.
    TimedPasses *m_treePasses;
    TimedPasses *m_gridPasses;

    QWidget *m_hiddenWebView = nullptr; // none without the web module
    QLabel *m_homeText;
    QLabel *m_homeGlyph;
    QVButtonWidget *m_back;
    ElidedText *m_breadcrumb;
    QWidget *m_treePanel;
    QVBoxLayout *m_treeLayout;
    QWidget *m_contentColumn;
    QHBoxLayout *m_bodyLayout;
    QWidget *m_pageRow;
    QLabel *m_lastChangesHeading;
    QLabel *m_lastChangesTime;
    QWidget *m_toggle;
    QLabel *m_toggleGlyph;
    QuorvinIconButton *m_share;
    QWidget *m_searchBox;
    QLineEdit *m_search;
    QLabel *m_clear;
    QWidget *m_contentArea;
    QVBoxLayout *m_contentLayout;
    QScrollArea *m_gridScroll;
    QWidget *m_gridHost;
    QVBoxLayout *m_gridLayout;
    QPointer<QWidget> m_pageView;
    QString m_pageViewHtml; // the HTML m_pageView was made with
    LoadingIndicator *m_spinner;

    KnowledgeListPanel *m_tree;
    KnowledgeListPanel *m_grid;
    QList<KBCellWidgetWidget *> m_cells;
    // The one error dialog of the failed lists: open (also when a test took
    // it), shown on screen and not yet closed for mended lists, and itself.
    bool m_listFailureOpen = false;
    bool m_listFailureShown = false;
    QPointer<QWidget> m_listFailureDialog;
};

} // namespace knowledge_base_oijrvm
