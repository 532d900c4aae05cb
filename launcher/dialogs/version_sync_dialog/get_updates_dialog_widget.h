#pragma once
// The version sync dialog: whether this PC's files of one version match its
// manifests (a held result, or a fresh check with its progress), and the
// action that follows: adopt the version, or hand the missing files to the
// download panel.
#include "launcher/backend/schema/structs/version_struct.h"
#include "qv_commons/quorvin_animations.h"

#include <QWidget>
#include <memory>

class GetUpdatesDialogModel;
class QLabel;
class QuorvinIconButton;
class QVButtonWidget;
class QVIconWidget;
struct SyncFilesResult;

class GetUpdatesDialogWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GetUpdatesDialogWidget(VersionStruct version, QWidget *parent = nullptr);
    ~GetUpdatesDialogWidget() override;

    void refresh();

    const VersionStruct &version() const { return m_version; }
    const std::shared_ptr<GetUpdatesDialogModel> &model() const { return m_model; }

    // Worked out afresh at every refresh.
    bool isCurrent() const;
    bool isSynchronized() const;
    int missingCount() const;

    // The operator's actions.
    void rerunCheck();
    void cancelCheck();
    void useThisVersion();
    void download();
    void closeByButton();

    QLabel *versionLabel() const { return m_versionLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    // The status box: its first and second line and the failure line.
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *detailLabel() const { return m_detailLabel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QVIconWidget *checkIcon() const { return m_checkIcon; }
    QuorvinIconButton *rerunButton() const { return m_rerunButton; }
    QuorvinIconButton *cancelButton() const { return m_cancelButton; }
    QWidget *closeButtonBox() const { return m_closeBox; }
    // The action line: a text, or one of the two buttons.
    QLabel *actionText() const { return m_actionText; }
    QVButtonWidget *useButton() const { return m_useButton; }
    QVButtonWidget *downloadButton() const { return m_downloadButton; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void checkOnOpening();
    void runCheck(bool manual);

    VersionStruct m_version;
    std::shared_ptr<GetUpdatesDialogModel> m_model;
    AnimationsMap m_animationsMap;
    bool m_handingOver = false;

    QLabel *m_versionLabel;
    QLabel *m_dateLabel;
    QWidget *m_closeBox;
    QLabel *m_statusLabel;
    QLabel *m_detailLabel;
    QLabel *m_errorLabel;
    QVIconWidget *m_checkIcon;
    QWidget *m_spinnerBox;
    QuorvinIconButton *m_rerunButton;
    QuorvinIconButton *m_cancelButton;
    QLabel *m_actionText;
    QVButtonWidget *m_useButton;
    QVButtonWidget *m_downloadButton;
};

// The app-state steps of a finished check, also when the dialog is gone: the
// listed version (and the current one when it is that version) takes the
// verdict. A stopped or failed check gives no verdict and changes nothing.
void applyVersionCheckResult(const VersionStruct &version, const SyncFilesResult &result);
