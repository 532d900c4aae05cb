#pragma once
// One knowledge list on screen, whoever draws it (the tree, the grid, a
// cell's children): the key asked last, the key whose answer is shown, and
// what that answer is. A failed list is asked again by itself while its page
// is shown, after a pause that doubles from a few seconds up to a minute.
#include "knowledge_base_oijrvm/quorvin/library_app_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QTimer;
class QWidget;

namespace knowledge_base_oijrvm {

class KnowledgeListPanel : public QObject
{
    Q_OBJECT
public:
    enum class State { Waiting, Failed, Empty, Items };

    // `name` says which list a day-log line is about ("Knowledge cards");
    // `page` is the widget whose being shown lets a failed list be asked
    // again. The panel lives with `page`.
    KnowledgeListPanel(const QString &name, QWidget *page);

    // Asks for the list of `key` through `request`; a held list answers at
    // once. A new key shows "waiting" until its answer; the same key keeps
    // what it shows while it is asked again.
    void ask(const QString &key, const QVAppState::ApiRequestFn &request);
    // The next answer is shown even when it equals the one shown now.
    void forgetShown();
    // A failed list is asked again now, its pause started afresh.
    void retryNow();

    State state() const { return m_state; }
    bool isFailed() const { return m_state == State::Failed; }
    QString askedKey() const { return m_askedKey; }
    QString shownKey() const { return m_shownKey; }
    // The shown items (none unless the state is Items): at most listCap().
    const QList<KnowledgeItemStruct> &items() const { return m_items; }
    // Why the shown list failed.
    QString error() const { return m_error; }
    bool isRetryPending() const;

    static constexpr int kFirstPauseMs = 5000;
    static constexpr int kLongestPauseMs = 60000;
    // The pause before the try after `failures` failed ones in a row (1 or more).
    static int pauseAfter(int failures);
    // Test seam: a shorter first pause (it still doubles); none restores it.
    static void setFirstPauseForTesting(std::optional<int> ms);

signals:
    // An answer came for this panel (also one for a key it no longer asks).
    void arrived();
    // What the panel shows changed: its owner draws it anew.
    void changed();
    // The asked list failed, with its reason (already in the log).
    void failed(const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void take(const QString &key, const KnowledgeList &list);
    void scheduleRetry();
    void stopRetrying();

    QString m_name;
    QPointer<QWidget> m_page;
    QTimer *m_retry;
    QString m_askedKey, m_shownKey;
    QVAppState::ApiRequestFn m_request;
    State m_state = State::Waiting;
    QList<KnowledgeItemStruct> m_items;
    QString m_error;
    int m_failures = 0;
};

} // namespace knowledge_base_oijrvm
