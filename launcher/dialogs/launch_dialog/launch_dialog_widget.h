#pragma once
// Runs one program to its end while the operator watches: a heading, the last
// line of output and a spinner. A failed run is reported in an alert, then the
// dialog closes itself. Closing it early leaves the program running.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class LaunchDialogModel;
class LoadingIndicator;
class ProcessJob;
class QLabel;
class QVButtonWidget;
class QuorvinIconButton;

class LaunchDialogWidget : public QWidget
{
    Q_OBJECT
public:
    // `started` gets the run's job once it has been started (the job outlives the dialog).
    LaunchDialogWidget(const QString &title, const QString &processPath, const QString &processArguments,
                       std::function<void(ProcessJob *)> started = {}, QWidget *parent = nullptr);
    ~LaunchDialogWidget() override;

    LaunchDialogModel *model() const { return m_model.get(); }
    QLabel *titleLabel() const { return m_title; }
    QLabel *outputLabel() const { return m_output; }
    QVButtonWidget *okButton() const { return m_okButton; }
    LoadingIndicator *spinner() const { return m_spinner; }
    QuorvinIconButton *closeButton() const { return m_closeButton; }

    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void run();
    void closeSelf();

    std::shared_ptr<LaunchDialogModel> m_model;
    QString m_titleText;
    QString m_processPath;
    QString m_processArguments;
    std::function<void(ProcessJob *)> m_started;
    // Set once the dialog is closed, by itself or by the operator: from then on
    // the run only logs.
    bool m_dismissed = false;

    QLabel *m_title;
    QLabel *m_output;
    QVButtonWidget *m_okButton;
    LoadingIndicator *m_spinner;
    QuorvinIconButton *m_closeButton;
};
