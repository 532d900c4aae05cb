#pragma once
// The text dialog: a title and a Markdown text (a version's change log, a
// game's description) in a large panel; the header stays, the text scrolls.
#include <QWidget>
#include <memory>

class ChangeLogDialogueModel;
class ColoredMarkdownWidget;
class QLabel;
class QScrollArea;
class QuorvinIconButton;

class ChangeLogDialogueWidget : public QWidget
{
    Q_OBJECT
public:
    ChangeLogDialogueWidget(const QString &text, const QString &title, QWidget *parent = nullptr);
    ~ChangeLogDialogueWidget() override;

    ChangeLogDialogueModel *model() const { return m_model.get(); }
    QLabel *titleLabel() const { return m_title; }
    ColoredMarkdownWidget *body() const { return m_body; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QuorvinIconButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    std::shared_ptr<ChangeLogDialogueModel> m_model;
    QLabel *m_title;
    QuorvinIconButton *m_close;
    QScrollArea *m_scroll;
    ColoredMarkdownWidget *m_body;
};
