#pragma once
// One top-level item of the browser's tree: its title with an expand arrow
// and, while expanded, its children, which the cell fetches itself through
// the library's request cache (only once opened: a cell starts closed) and
// shows in timed passes, at most the library's list cap of them. Taps are
// handed to the browser.
#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;
class TimedPasses;

namespace knowledge_base_oijrvm {

class ElidedText;
class KBCellWidgetModel;
class KnowledgeListPanel;

// An item tap the browser handles; `done` runs when it has finished.
using KBItemTap = std::function<void(const KnowledgeItemStruct &item, std::function<void()> done)>;

class KBCellWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    KBCellWidgetWidget(const KnowledgeItemStruct &item, KBItemTap onSubItemTap, KBItemTap onItemTap, qint64 partnerId,
                       const QString &languageCode, const QColor &accentColor, const QStringList &tags,
                       QWidget *parent = nullptr);
    ~KBCellWidgetWidget() override;

    // The browser's values of its latest build.
    void setBrowserValues(qint64 partnerId, const QString &languageCode, const QColor &accentColor,
                          const QStringList &tags);
    void refresh();

    static QString childrenKey(const QString &languageCode, qint64 partnerId, qint64 itemId);

    KBCellWidgetModel *model() const { return m_model.get(); }
    const KnowledgeItemStruct &item() const { return m_item; }
    // The children shown (none while their list is asked for).
    std::optional<QList<KnowledgeItemStruct>> shownChildren() const;
    void tapTitle();
    void tapArrow();
    void tapChild(int index);
    QWidget *arrowBox() const { return m_arrowBox; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showChildren();
    void addChildRow(int index);

    KnowledgeItemStruct m_item;
    KBItemTap m_onSubItemTap;
    KBItemTap m_onItemTap;
    qint64 m_partnerId;
    QString m_languageCode;
    QColor m_accentColor;
    QStringList m_tags;
    std::shared_ptr<KBCellWidgetModel> m_model;

    QWidget *m_arrowBox;
    QLabel *m_arrow;
    ElidedText *m_title;
    QWidget *m_childrenPanel;
    QVBoxLayout *m_childrenLayout;
    TimedPasses *m_rowPasses;
    KnowledgeListPanel *m_children;
};

} // namespace knowledge_base_oijrvm
