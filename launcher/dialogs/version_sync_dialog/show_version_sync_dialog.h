#pragma once
// Opens the version sync dialog (GetUpdatesDialogWidget; 375 x 255, a tap
// outside closes it) for a version on the window's dialog host, over `window`
// or the active window. Callers hand it a copy of the version and call it
// from an object that outlives them.
#include <QSize>
#include <QWidget>
#include <functional>

class VersionStruct;

// The download panel's reopening uses the defaults; the versions page opens
// it at 375 x 262 with no outside closing.
struct VersionSyncDialogOptions
{
    QSize size{375, 255};
    bool closeOnOutsideTap = true;
};

// `done` runs once the dialog has closed (only while `window` lives).
void showVersionSyncDialog(const VersionStruct &version, QWidget *window = nullptr,
                           const VersionSyncDialogOptions &options = {}, std::function<void()> done = {});

// After a finished download: opened only once the window shows no other
// dialog (one the operator has open is never covered; it waits for it to close).
void showVersionSyncDialogWhenNoneOpen(const VersionStruct &version, QWidget *window);

// Test seam: while set, the opener is called instead of showing the dialog.
using VersionSyncDialogOpener = std::function<void(const VersionStruct &version, QWidget *window)>;
void setVersionSyncDialogOpenerForTesting(VersionSyncDialogOpener opener);
