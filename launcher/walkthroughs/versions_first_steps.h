#pragma once
// The first-steps walkthrough of the versions page: its three target keys,
// shared by the whole application, and the three steps.
#include "launcher/walkthroughs/walkthrough_controller.h"

#include <QList>
#include <QString>

namespace versions_first_steps {
// The Open button of a version card.
inline const QString kOpenButtonKey = QStringLiteral("buttonRsfrtgcw");
// The "Install games on the device" button.
inline const QString kInstallButtonKey = QStringLiteral("buttonXn8327h7");
// The box over the rail's Games entry.
inline const QString kGamesEntryKey = QStringLiteral("containerE8v9g470");
} // namespace versions_first_steps

// The three steps in order, their texts in the language in force.
QList<WalkthroughTarget> createWalkthroughTargets();

// True once the program has begun to quit: a page that goes then is not left
// by the operator. Watches from the first call on; call it early.
bool applicationIsQuitting();
// Test seam: the program's end without ending the test.
void setApplicationQuittingForTesting(bool quitting);
