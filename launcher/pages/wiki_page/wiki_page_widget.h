#pragma once
// The wiki page: the knowledge base under the heading "Knowledge Base", in
// the operator's language, for the partner of the PC's zone record and the
// items tagged "tech_support". Rebuilt on every app-state notification.

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class WikiPageModel;
namespace knowledge_base_oijrvm {
class KBPageWidgetWidget;
struct KBPageParams;
}

class WikiPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WikiPageWidget(QWidget *parent = nullptr);
    ~WikiPageWidget() override;

    WikiPageModel *model() const { return m_model.get(); }
    knowledge_base_oijrvm::KBPageWidgetWidget *browser() const { return m_browser; }
    QLabel *heading() const { return m_heading; }
    void refresh();

    // The partner of the stored zone record; 232 when it has none below 1.
    static qint64 partnerId();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeHiddenView();
    knowledge_base_oijrvm::KBPageParams browserParams() const;

    std::shared_ptr<WikiPageModel> m_model;
    QWidget *m_content = nullptr;
    QLabel *m_heading = nullptr;
    QPointer<QWidget> m_hiddenView;
    knowledge_base_oijrvm::KBPageWidgetWidget *m_browser = nullptr;
};
