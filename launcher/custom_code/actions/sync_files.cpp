#include "launcher/custom_code/actions/sync_files.h"

#include "qv_commons/background_work.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/manifest_fetcher.h"
#include "launcher/custom_code/actions/holvane_games_config.h"
#include "launcher/custom_code/actions/sync_marker.h"
#include "launcher/custom_code/actions/version_manifest.h"
#include "launcher/custom_code/actions/listed_file_reader.h"
#include "qv_commons/web_address.h"
#include "qv_commons/file_ownership.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kProgressIntervalMs = 33;

qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// A marker hit looks up every listed file: the look-ups are independent, so a
// long list is split, in folder order, over a few threads (stat calls of one
// thread leave the disk and the other cores idle).
constexpr size_t kPresenceFilesPerThread = 1000;
constexpr size_t kPresenceThreads = 4;

bool allListedFilesPresent(const QString &folder, const std::vector<const ManifestFile *> &files,
                           const std::atomic<bool> &stop)
{
    const std::vector<size_t> order = ListedFileReader::folderOrder(files);
    const size_t parts = std::clamp<size_t>(order.size() / kPresenceFilesPerThread, 1, kPresenceThreads);
    std::atomic<bool> missing{false};
    auto check = [&](size_t part) {
        ListedFileReader reader(folder);
        const size_t end = order.size() * (part + 1) / parts;
        for (size_t k = order.size() * part / parts; k < end; ++k) {
            if (missing.load(std::memory_order_relaxed) || stop || !reader.isPresent(*files[order[k]])) {
                missing = true;
                return;
            }
        }
    };
    std::vector<std::thread> others;
    for (size_t part = 1; part < parts; ++part)
        others.emplace_back(check, part);
    check(0);
    for (std::thread &thread : others)
        thread.join();
    return !missing;
}

} // namespace

struct SyncFilesJob::ScanState
{
    QString folder;
    std::vector<std::shared_ptr<const ManifestFileList>> lists;
    std::vector<const ManifestFile *> files;  // of all lists, in list order
    std::vector<size_t> order;                // the files by folder
    qsizetype total = 0;
    std::vector<FileVerdict> verdicts;
    std::atomic<qsizetype> checked{0};
    std::atomic<bool> stop{false};
};

SyncFilesJob::SyncFilesJob(SyncFilesInput input, QObject *parent)
    : Job(parent), m_systemName(std::move(input.systemName)), m_urls(std::move(input.manifestUrls)),
      m_zoneCode(std::move(input.gameZoneCode)), m_rule(std::move(input.rule)),
      m_gameServerAddress(std::move(input.gameServerAddress)), m_fullCheck(input.fullCheck),
      m_worker(makeWorkerPool())
{
    // A run stopped before its start names its version too.
    m_result.state.setSystemName(m_systemName);
    m_result.state.setGameZoneCode(m_zoneCode);
    // Samples the worker's count for the progress; stops come through kill().
    m_pollTimer.setInterval(kProgressIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        if (m_scan && m_scan->total > 0)
            publishProgress(double(m_scan->checked.load()) / double(m_scan->total), false);
    });
}

SyncFilesJob::~SyncFilesJob()
{
    // The read in hand ends at its next chunk; the pool is freed without waiting for it.
    if (m_scan)
        m_scan->stop = true;
    if (m_fetch)
        ManifestFetcher::instance().cancel(m_fetch);
}

void SyncFilesJob::doKill()
{
    m_pollTimer.stop();
    if (m_scan)
        m_scan->stop = true;
    if (m_state == State::Fetching)
        stopFetching();
}

void SyncFilesJob::stopFetching()
{
    if (m_fetch)
        ManifestFetcher::instance().cancel(std::exchange(m_fetch, 0));
    finish();
}

void SyncFilesJob::doStart()
{
    QString error;
    const auto folder = m_rule.versionFolder(m_systemName, &error);
    if (!folder) {
        fail(error, SyncFailure::Folder);
        return;
    }
    m_folder = *folder;
    m_state = State::Fetching;
    fetchNext();
}

void SyncFilesJob::fetchNext()
{
    if (isStopped()) {
        finish();
        return;
    }
    while (m_nextUrl < m_urls.size()) {
        const QString url = m_urls.at(m_nextUrl);
        // A version without a zone manifest passes "" (or a text with "undefined").
        if (url.trimmed().isEmpty() || url.contains(QLatin1String("undefined"))) {
            ++m_nextUrl;
            continue;
        }
        const QUrl address(url);
        if (!isWebAddress(address)) {
            fail(QStringLiteral("The manifest %1 could not be fetched: it is not an http(s) address").arg(url));
            return;
        }
        // Received and parsed on the fetcher's thread; only the list comes back.
        const quint64 id = ManifestFetcher::instance().fetch(url, this, [this](const ManifestFetcher::Result &result) {
            if (m_state != State::Fetching || m_fetch == 0)
                return;  // stopped meanwhile
            m_fetch = 0;
            if (!result.list) {
                fail(result.error);
                return;
            }
            m_manifestCrcs << qint64(result.crc);
            manifestRead(result.list);
        });
        m_fetch = id;
        return;
    }
    manifestsFetched();
}

void SyncFilesJob::manifestRead(const std::shared_ptr<const ManifestFileList> &list)
{
    m_lists.push_back(list);
    m_fileCount += qsizetype(list->files.size());
    ++m_nextUrl;
    fetchNext();
}

void SyncFilesJob::manifestsFetched()
{
    m_pollTimer.stop();
    m_result.state.setManifestsCRC32(m_manifestCrcs);
    qint64 total = 0;
    for (const auto &list : m_lists) {
        for (const ManifestFile &file : list->files) {
            // Each size is at most 2^53, so this never wraps; a sum past 2^53 is no version.
            total += file.size;
            if (total > kMaxManifestFileSize) {
                fail(QStringLiteral("The sizes of the manifests add up to more than %1 bytes")
                         .arg(kMaxManifestFileSize));
                return;
            }
        }
    }
    m_result.state.setFilesCount(m_fileCount);
    m_result.state.setTotalCapacity(total);

    if (m_fileCount == 0) {
        // Nothing listed: synchronised, and the folder is neither made nor looked at.
        m_result.state.setIsSynchronized(true);
        m_result.state.setFilesToDownload({});
        finish();
        return;
    }
    if (!makeFolder(m_folder)) {
        fail(QStringLiteral("The version folder %1 could not be created").arg(m_folder), SyncFailure::Folder);
        return;
    }
    checkHolvaneGamesConfig(m_folder, m_gameServerAddress);

    m_state = State::Checking;
    m_scan = std::make_shared<ScanState>();
    m_scan->folder = m_folder;
    m_scan->lists = m_lists;
    m_scan->total = m_fileCount;
    m_scan->files.reserve(size_t(m_fileCount));
    for (const auto &list : m_lists) {
        for (const ManifestFile &file : list->files)
            m_scan->files.push_back(&file);
    }

    const auto marker = readSyncMarker(m_folder);
    const bool candidate = marker && marker->systemName == m_systemName && marker->gameZoneCode == m_zoneCode
                           && marker->manifestsCrc32 == m_manifestCrcs;
    if (!candidate || m_fullCheck) {
        startScan();
        return;
    }
    // The marker vouches for the contents; each listed file must still be there with its size.
    auto scan = m_scan;
    runInBackground<bool>(m_worker.get(), this,
                          [scan] { return allListedFilesPresent(scan->folder, scan->files, scan->stop); },
                          std::function<void(bool)>([this](bool hit) { afterMarkerCheck(hit); }));
}

void SyncFilesJob::afterMarkerCheck(bool hit)
{
    if (isStopped()) {
        finish();
        return;
    }
    if (!hit) {
        startScan();
        return;
    }
    qInfo().noquote() << "syncFiles: marker hit — " + m_systemName + "/" + m_zoneCode
                             + " is already in sync, skipping CRC scan.";
    m_result.markerHit = true;
    publishProgress(1.0, true);
    m_result.state.setIsSynchronized(true);
    m_result.state.setFilesToDownload({});
    finish();
}

void SyncFilesJob::startScan()
{
    auto scan = m_scan;
    scan->verdicts.assign(size_t(scan->total), FileVerdict::Missing);
    m_pollTimer.start();
    // One task for the whole list: the loop hands nothing back per file, and
    // progress is sampled by the poll timer.
    runInBackground<bool>(m_worker.get(), this, [scan] {
        ListedFileReader reader(scan->folder);
        qsizetype done = 0;
        for (const size_t i : ListedFileReader::folderOrder(scan->files)) {
            if (scan->stop)
                return false;
            const ManifestFile &file = *scan->files[i];
            const FileVerification v = reader.verify(file, &scan->stop);
            if (v.verdict == FileVerdict::Stopped)
                return false;
            scan->verdicts[i] = v.verdict;
            switch (v.verdict) {
            case FileVerdict::Intact:
            case FileVerdict::Stopped:
                break;
            case FileVerdict::Missing:
                qInfo().noquote() << "File does not exist. Needs to be downloaded.";
                qInfo().noquote() << "Hash mismatch! File needs to be updated.";
                break;
            case FileVerdict::Different:
                qInfo().noquote() << "Hash mismatch! File needs to be updated.";
                break;
            case FileVerdict::Unreadable:
                qWarning().noquote() << "syncFiles: cannot read " + QDir(scan->folder).filePath(file.relativePath())
                                            + ": " + v.error;
                break;
            }
            scan->checked.store(++done, std::memory_order_release);
        }
        return true;
    }, std::function<void(bool)>([this](bool) { scanFinished(); }));
}

void SyncFilesJob::scanFinished()
{
    m_pollTimer.stop();
    const qsizetype n = m_scan->total;
    const qsizetype checked = m_scan->checked.load();
    publishProgress(double(checked) / double(n), true);
    if (isStopped()) {
        finish();
        return;
    }
    if (checked < n) {
        fail(QStringLiteral("The check of %1 ended before its last file").arg(m_folder), SyncFailure::Folder);
        return;
    }
    QList<FileManifestStruct> mismatches;
    qsizetype i = 0;
    for (const auto &list : m_lists) {
        for (const ManifestFile &file : list->files) {
            if (m_scan->verdicts[size_t(i++)] != FileVerdict::Intact) {
                FileManifestStruct entry = toFileManifestStruct(file, list->baseUrl);
                entry.setIsDownloaded(false);
                mismatches << entry;
            }
        }
    }
    m_result.state.setIsSynchronized(mismatches.isEmpty());
    m_result.state.setFilesToDownload(mismatches);
    finish();
}

void SyncFilesJob::publishProgress(double value, bool force)
{
    if (isStopped())
        return;  // nothing but the end comes after a kill
    const qint64 now = monotonicMs();
    if (!force && (value == m_progress || (m_lastPublishMs >= 0 && now - m_lastPublishMs < kProgressIntervalMs)))
        return;
    m_progress = value;
    m_lastPublishMs = now;
    Q_EMIT progressChanged(value);
}

void SyncFilesJob::fail(const QString &error, SyncFailure failure)
{
    qWarning().noquote() << "syncFiles: " + error;
    logMessage(QStringLiteral("syncFiles: ") + error);
    m_result.error = error;
    m_result.failure = failure;
    finish();
}

void SyncFilesJob::finish()
{
    if (m_state == State::Finished)
        return;
    m_pollTimer.stop();
    m_state = State::Finished;
    m_result.state.setLastCheckTime(QDateTime::currentDateTime());
    m_result.folder = m_folder;
    m_result.listedFiles = m_fileCount > 0;
    if (isStopped() || !m_result.error.isEmpty()) {
        // Nothing is offered for download from a partial or failed check.
        m_result.state.setIsSynchronized(false);
        m_result.state.setFilesToDownload({});
    } else if (m_fileCount > 0) {
        if (!m_result.state.isSynchronized()) {
            deleteSyncMarker(m_folder);
        } else if (!m_result.markerHit) {
            // The marker is written whole and flushed to the disk, which can
            // take tens of milliseconds: on the worker, and the run ends once
            // it is there. A kill meanwhile stops the run all the same.
            const QString folder = m_folder;
            const VersionSyncStateStruct state = m_result.state;
            runInBackground<bool>(m_worker.get(), this, [folder, state] {
                writeSyncMarker(folder, state);
                return true;
            }, std::function<void(bool)>([this](bool) {
                if (isStopped())
                    deleteSyncMarker(m_folder);
                emitResult();
            }));
            return;
        }
    }
    emitResult();
}

void SyncFilesJob::sendFinished()
{
    if (m_result.stopped) {
        // Nothing is offered for download from a partial check.
        m_result.state.setIsSynchronized(false);
        m_result.state.setFilesToDownload({});
    }
    Q_EMIT finished(m_result);
}
