#include "launcher/actions/sync_version.h"

#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/holvane_games_config.h"
#include "launcher/custom_code/actions/sync_marker.h"

#include <QDebug>
#include <QPointer>

namespace {
// The newest run: only its end drops an earlier result of its version.
QPointer<SyncFilesJob> g_newestRun;

// What a run's end changes in the app state. A partial or failed check of the
// newest run also ends an earlier "synchronised" for this version and its
// marker; a stopped older run changes nothing.
void storeResult(const SyncFilesResult &result, bool newest)
{
    QVAppState *app = QVAppState::instance();
    const QString systemName = result.state.systemName();
    const QString zone = result.state.gameZoneCode();
    if (result.stopped || !result.error.isEmpty()) {
        if (newest && !result.folder.isEmpty())
            removeDownloadedVersion(systemName, zone);
        if (result.stopped && newest && !result.folder.isEmpty())
            deleteSyncMarker(result.folder);
    } else if (result.listedFiles) {
        removeDownloadedVersion(systemName, zone);
        if (result.state.isSynchronized())
            app->downloadedVersions.append(result.state);
    }
}
} // namespace

void stopSyncRuns()
{
    if (g_newestRun)
        g_newestRun->kill();
}

SyncFilesJob *syncFiles(const QString &systemName, const QStringList &manifestUrls, QObject *context,
                        std::function<void(double)> onProgress, std::function<void(SyncFilesResult)> done,
                        bool fullCheck)
{
    QVAppState *app = QVAppState::instance();
    auto *job = new SyncFilesJob({systemName, manifestUrls, app->device().gameZoneCode(), currentFolderRule(),
                                  gameServerAddress(app->gameServer), fullCheck},
                                 context);
    // The newest run is the one that counts: one still going stops, and its
    // end, which comes later, is an older run's.
    const QPointer<SyncFilesJob> previous = g_newestRun;
    g_newestRun = job;
    if (previous)
        previous->kill();
    QObject *receiver = context ? context : job;
    if (onProgress)
        QObject::connect(job, &SyncFilesJob::progressChanged, receiver, onProgress);
    // Stored even when the context has gone: the state outlives the screen.
    QObject::connect(job, &SyncFilesJob::finished, job, [job](const SyncFilesResult &result) {
        storeResult(result, g_newestRun == job);
    });
    if (done)
        QObject::connect(job, &SyncFilesJob::finished, receiver, done);
    job->start();
    return job;
}

bool updateRelease(const QString &version, bool isSynchronized)
{
    auto *app = QVAppState::instance();
    const auto it = std::find_if(app->versions.begin(), app->versions.end(),
                                 [&](const VersionStruct &v) { return v.version() == version; });
    if (it == app->versions.end()) {
        qWarning().noquote() << "Exception: Release with version " + version + " not found";
        return false;
    }
    it->setIsSynchronized(isSynchronized);
    const VersionStruct found = *it;
    app->update([&] {
        if (app->currentGameVersion().version() == found.version())
            app->setCurrentGameVersion(found);
    });
    return true;
}

void removeDownloadedVersion(const QString &systemName, const QString &gameZoneCode)
{
    auto &held = QVAppState::instance()->downloadedVersions;
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (held[i].systemName() == systemName && held[i].gameZoneCode() == gameZoneCode) {
            held.removeAt(i);
            qInfo().noquote() << QStringLiteral("Removed downloadedVersion at index %1 (%2 / %3)")
                                     .arg(i)
                                     .arg(systemName, gameZoneCode);
            return;
        }
    }
    qInfo().noquote() << "downloadedVersions not found for " + systemName + " / " + gameZoneCode;
}
