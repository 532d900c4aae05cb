#pragma once
// The caller of the sync job: reads its inputs from the app state, keeps the
// newest run the one that counts, and stores its result there (synchronised
// results in QVAppState::downloadedVersions).
#include "launcher/custom_code/actions/sync_files.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Starts a run for this PC's zone and folder rule and kills a run still going
// (the newest run is the one that counts); the result is stored in the app
// state before done. onProgress and done run on context's thread and are
// dropped when context is gone. The job belongs to context and deletes itself
// after its finished (job.h). `fullCheck` as in SyncFilesInput.
SyncFilesJob *syncFiles(const QString &systemName, const QStringList &manifestUrls, QObject *context,
                        std::function<void(double)> onProgress, std::function<void(SyncFilesResult)> done,
                        bool fullCheck = false);
// The operator's stop: the newest run is killed.
void stopSyncRuns();

// Sets isSynchronized of the listed version (and of the current game version
// when it is that one); false when no version has that text.
bool updateRelease(const QString &version, bool isSynchronized);
// Drops the first held result of that system name and zone code.
void removeDownloadedVersion(const QString &systemName, const QString &gameZoneCode);
