#pragma once
// The versions page: the zone's versions as cards (open one to synchronise and
// adopt it, read its change log), the folders no version claims any more, the
// install panel for the headsets, and the first-steps walkthrough.
#include "launcher/backend/schema/structs/version_struct.h"
#include "launcher/pages/versions_page/version_card_widget.h"
#include "qv_commons/quorvin_animations.h"

#include <QWidget>
#include <memory>

class FlowLayout;
class QLabel;
class QStackedWidget;
class QVButtonWidget;
class QuorvinIconButton;
class RainbowAnimatedWidget;
class UntrackedFolderCardWidget;
class VersionsPageModel;
class WalkthroughController;

class VersionsPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VersionsPageWidget(QWidget *parent = nullptr);
    ~VersionsPageWidget() override;

    // Release date text ascending (code units, stable), then reversed: the
    // greatest date first, versions without one last, equal dates in the
    // reverse of the backend's order.
    static QList<VersionStruct> orderedVersions(const QList<VersionStruct> &versions);
    static VersionCardWidget::Marks marksOf(const VersionStruct &version, const QString &currentVersion,
                                            const QStringList &viewedVersions,
                                            const std::optional<QString> &hoveredCardName);

    void refresh();
    // The page's actions, as the operator's taps run them.
    void refreshVersions(std::function<void()> done = {});
    void openVersion(const VersionStruct &version);
    void versionDialogClosed(const QString &systemName);
    void showChangelog(const VersionStruct &version);
    void openFolder(const QString &name);
    void deleteFolder(const QString &name);
    void installGames();
    WalkthroughController *createPageWalkthrough();

    VersionsPageModel *model() const { return m_model.get(); }
    const AnimationsMap &animations() const { return m_animations; }
    QList<VersionCardWidget *> versionCards() const { return m_versionCards; }
    QList<UntrackedFolderCardWidget *> folderCards() const { return m_folderCards; }
    QWidget *loadingView() const { return m_loadingView; }
    QLabel *pinLabel() const { return m_pinLabel; }
    QLabel *pinValue() const { return m_pinValue; }
    QLabel *outdatedHeading() const { return m_outdatedHeading; }
    QVButtonWidget *installButton() const { return m_installButton; }
    RainbowAnimatedWidget *installFrame() const { return m_installFrame; }
    QWidget *installPanel() const { return m_installPanel; }
    QuorvinIconButton *refreshButton() const { return m_refreshButton; }
    QWidget *gamesEntryBox() const { return m_gamesEntryBox; }
    QColor installShimmerColor() const { return m_installShimmerColor; }

signals:
    // The opening sequence has listed the versions and folders (before the
    // walkthrough starts).
    void openingListed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void runOpeningSequence();
    void finishOpening(bool fetchDue, bool fetchSucceeded);
    void startWalkthrough();
    void rebuildVersionCards();
    void rebuildFolderCards();
    void placeOverlays();

    std::shared_ptr<VersionsPageModel> m_model;
    AnimationsMap m_animations;
    QColor m_installShimmerColor;
    QWidget *m_content = nullptr;
    QWidget *m_rail = nullptr;
    QStackedWidget *m_stack;
    QWidget *m_loadingView;
    QLabel *m_loadingText;
    QLabel *m_heading;
    QLabel *m_pinLabel;
    QLabel *m_pinValue;
    QWidget *m_versionsBox;
    FlowLayout *m_versionsFlow;
    QLabel *m_outdatedHeading;
    QWidget *m_outdatedRule;
    QWidget *m_foldersBox;
    FlowLayout *m_foldersFlow;
    QWidget *m_installPanel;
    RainbowAnimatedWidget *m_installFrame;
    QVButtonWidget *m_installButton;
    QuorvinIconButton *m_refreshButton;
    QWidget *m_gamesEntryBox;
    QList<VersionCardWidget *> m_versionCards;
    QList<VersionStruct> m_shownVersions;
    QList<UntrackedFolderCardWidget *> m_folderCards;
    QStringList m_shownFolders;
    // The length of a list cut last, so that a redraw logs no second line.
    qsizetype m_leftOutVersionsOf = 0;
    qsizetype m_leftOutFoldersOf = 0;
};
