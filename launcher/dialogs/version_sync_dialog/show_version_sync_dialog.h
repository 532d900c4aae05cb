#pragma once
// Opens the version sync dialog (375 x 255, a tap outside closes it) for a
// version, over `window` or the active window. Callers hand it a copy of the
// version and call it from an object that outlives them.
#include <QWidget>
#include <functional>

class VersionStruct;

void showVersionSyncDialog(const VersionStruct &version, QWidget *window = nullptr);

// Test seam: while set, the opener is called instead of showing the dialog.
using VersionSyncDialogOpener = std::function<void(const VersionStruct &version, QWidget *window)>;
void setVersionSyncDialogOpenerForTesting(VersionSyncDialogOpener opener);
