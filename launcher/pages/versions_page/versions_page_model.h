#pragma once
// The model of the versions page: its transient state.
#include "qv_commons/quorvin_model.h"

#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class SideNavModel;
class WalkthroughController;

class VersionsPageModel : public QuorvinModel
{
public:
    QStringList untrackedFolders;
    std::optional<QString> hoveredCardName;
    std::optional<int> installPanelHover;
    bool isWalkthroughActive = false;
    QPointer<WalkthroughController> versionsFirstStepsController;
    std::optional<QStringList> untrackedDirectoriesAtOpening;
    std::shared_ptr<SideNavModel> sideNavModel;
    std::optional<bool> openFolderAnswer;
    std::optional<bool> deleteFolderAnswer;
    std::optional<QStringList> untrackedDirectoriesAfterDeletion;
    std::optional<QString> installScriptPath;
    // Set while the page goes: the walkthrough's finish then redraws nothing.
    bool isPageGoing = false;

    void initState(QWidget *context) override;
    // Finishes a walkthrough still in place (the operator leaves the page:
    // a skipped walkthrough counts as done), unless the program is quitting.
    void dispose() override;
};
