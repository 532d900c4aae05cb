#pragma once
// The headset content update dialog: runs the current version's install
// script and shows one of four faces (ready, running, succeeded, failed).
#include "qv_commons/quorvin_animations.h"

#include <QWidget>
#include <memory>

class LoadingIndicator;
class QLabel;
class QVButtonWidget;
class QuorvinIconButton;
class UpdateSoftwareDialogModel;

class UpdateSoftwareDialogWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateSoftwareDialogWidget(const QString &scriptPath, QWidget *parent = nullptr);
    ~UpdateSoftwareDialogWidget() override;

    void refresh();
    // What the Update button does.
    void startUpdate();
    // What the log button does.
    void showLog();

    QString scriptPath() const { return m_scriptPath; }
    UpdateSoftwareDialogModel *model() const { return m_model.get(); }
    const AnimationsMap &animations() const { return m_animations; }
    QuorvinIconButton *logButton() const { return m_logButton; }
    QWidget *closeBox() const { return m_closeBox; }
    QLabel *instruction() const { return m_instruction; }
    QLabel *outputLine() const { return m_output; }
    LoadingIndicator *spinner() const { return m_spinner; }
    QLabel *runningText() const { return m_runningText; }
    QVButtonWidget *updateButton() const { return m_update; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void followRun();

    std::shared_ptr<UpdateSoftwareDialogModel> m_model;
    QString m_scriptPath;
    AnimationsMap m_animations;
    int m_followedRun = 0; // the script run this dialog shows; 0 = none
    QuorvinIconButton *m_logButton;
    QWidget *m_closeBox;
    QLabel *m_title;
    QLabel *m_instruction;
    QLabel *m_output;
    LoadingIndicator *m_spinner;
    QLabel *m_runningText;
    QWidget *m_runningBox;
    QVButtonWidget *m_update;
};

