/*
 * Opens the version sync dialog on a dialog host, or passes the request to a test opener while one
 * is set. The deferred variant opens it only when the window has no open dialog host, and checks
 * again each time the last-listed host is destroyed.
 */
#include "launcher/dialogs/version_sync_dialog/show_version_sync_dialog.h"

#include "launcher/backend/schema/structs/version_struct.h"
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_widget.h"
#include "launcher/quorvin/dialog_host.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>

namespace {
VersionSyncDialogOpener &testOpener()
{
    // Empty until a test sets it; an empty std::function tests false below, so the real dialog is
    // shown.
    static VersionSyncDialogOpener opener;
    return opener;
}
} // namespace

void setVersionSyncDialogOpenerForTesting(VersionSyncDialogOpener opener)
{
    testOpener() = std::move(opener);
}

void showVersionSyncDialog(const VersionStruct &version, QWidget *window, const VersionSyncDialogOptions &options,
                           std::function<void()> done)
{
    if (testOpener()) {
        testOpener()(version, window);
        return;
    }
    // With no window and no active window, nothing opens and `done` is dropped without running.
    QWidget *context = window ? window : QApplication::activeWindow();
    if (!context)
        return;
    DialogOptions dialogOptions;
    dialogOptions.size = options.size;
    dialogOptions.closeOnOutsideTap = options.closeOnOutsideTap;
    DialogHost::show(context, new GetUpdatesDialogWidget(version), dialogOptions, std::move(done));
}

void showVersionSyncDialogWhenNoneOpen(const VersionStruct &version, QWidget *window)
{
    const QPointer<QWidget> guard(window);
    const QList<DialogHost *> open = DialogHost::openHosts(window);
    if (open.isEmpty()) {
        showVersionSyncDialog(version, window);
        return;
    }
    qInfo().noquote() << QStringLiteral("The dialog of %1 waits until the open dialog is closed").arg(version.version());
    // Asked again once the top one has gone: the operator may have opened another meanwhile.
    QObject::connect(open.last(), &QObject::destroyed, window, [version, guard] {
        // The QPointer is null once the window is gone, so the recursive call never receives a
        // dangling window.
        if (guard)
            showVersionSyncDialogWhenNoneOpen(version, guard);
    });
}
