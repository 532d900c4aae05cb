/*
 * Checks the update feed and installs a newer launcher. checkForUpdates fetches the appcast with a
 * size cap, parses it on a worker and compares its newest item with the running version. finish
 * then logs the result and emits checkFinished; for checks the operator started, it also reports
 * through m_reporter or the platform dialogues. An accepted install runs one UpdateDownload with
 * m_publicKey and passes the downloaded file to UpdateInstaller. UpdaterSettings reads the public
 * key only from a settings file that claimOwnFile reports as ours.
 */
#include "launcher/custom_code/desktop/auto_updater.h"

#include "launcher/custom_code/desktop/update_download.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/platform/update_installer.h"
#include "qv_commons/api_manager.h"
#include "qv_commons/background_work.h"
#include "qv_commons/display_text.h"
#include "qv_commons/file_ownership.h"
#include "qv_commons/http_checks.h"
#include "qv_commons/web_address.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

namespace {
constexpr int kTransferTimeoutMs = 30000;
// An appcast lists a few releases; the backend calls' cap is ample.
constexpr qint64 kAppcastLimit = ApiManager::defaultBodyLimit;

struct ParsedFeed
{
    std::optional<Appcast> appcast;
    QString error;
};

// Test hook, read when a feed body is handed to the worker and called there before parsing.
std::function<void()> &feedParseObserver()
{
    static std::function<void()> observer;
    return observer;
}
}

QString UpdaterSettings::filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("updater.json"));
}

UpdaterSettings UpdaterSettings::load()
{
    UpdaterSettings settings;
    // Another user's key would let her sign the updates this launcher runs.
    const FileClaim claim = claimOwnFile(filePath());
    if (!claim.notice.isEmpty())
        qWarning().noquote() << "Updater settings:" << claim.notice;
    // A file that is not ours, cannot be opened or is not a JSON object leaves the public key
    // empty.
    if (!claim.ours)
        return settings;
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    settings.publicKey = object.value(QStringLiteral("publicKey")).toString().trimmed();
    return settings;
}

AutoUpdater::AutoUpdater(const QString &currentVersion, QObject *parent)
    : QObject(parent), m_currentVersion(currentVersion), m_network(new QNetworkAccessManager(this))
{
    // Applies to every request of this manager, so the feed fetch and the update download alike,
    // since both use m_network.
    m_network->setTransferTimeout(kTransferTimeoutMs);
    // Scheduled checks run in the background, so they never open a dialogue.
    connect(&m_schedule, &QTimer::timeout, this, [this] { checkForUpdates(true); });
}

AutoUpdater::~AutoUpdater()
{
    stopUpdateDownload();
}

bool AutoUpdater::setFeedURL(const QString &url, QString *error)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (url.trimmed().isEmpty() || !isWebAddress(parsed)) {
        if (error)
            *error = url.trimmed().isEmpty() ? QStringLiteral("no feed URL is configured")
                                             : QStringLiteral("the feed URL is not an http(s) URL: %1").arg(url);
        return false;
    }
    // When a URL is refused, the previous feed URL stays in place.
    m_feedUrl = parsed;
    return true;
}

void AutoUpdater::setScheduledCheckInterval(int seconds)
{
    m_interval = seconds;
    // Example: 3600 gives a check every 3,600,000 ms; 0 or a negative interval stops the schedule.
    if (seconds > 0)
        m_schedule.start(seconds * 1000);
    else
        m_schedule.stop();
}

void AutoUpdater::checkForUpdates(bool inBackground)
{
    if (m_feedUrl.isEmpty()) {
        // Without a feed URL the check fails at once, with no network request.
        finish({UpdateCheckResult::Status::Failed, m_currentVersion, {}, QStringLiteral("no feed URL is configured")},
               inBackground);
        return;
    }
    // The fetch follows no redirect from https to http.
    QNetworkRequest request(m_feedUrl);
    auto *fetch = new qv::HttpFetch(m_network, request);
    fetch->addCheck(std::make_shared<qv::SizeCapCheck>(
        kAppcastLimit, qv::SizeCapCheck::answerTooLarge(QStringLiteral("the update feed"), kAppcastLimit)));
    auto received = std::make_shared<qv::MemorySink>(kAppcastLimit);
    fetch->setSink(received);
    fetch->start([this, received, inBackground, self = QPointer<AutoUpdater>(this)](const qv::HttpResult &answer) {
        // The updater may be gone by the time the answer arrives; the answer is then dropped.
        if (!self)
            return;
        UpdateCheckResult result;
        result.currentVersion = m_currentVersion;
        const QByteArray body = received->takeBody();
        // Transport failures keep the fetch's own error text. Any status other than 200, including
        // other 2xx codes, is reported by its number.
        if (!answer.ok() || answer.networkError != QNetworkReply::NoError) {
            result.error = answer.error;
        } else if (answer.status != 200) {
            result.error = QStringLiteral("the feed answered HTTP %1").arg(answer.status);
        } else {
            // Four MiB of nested elements take most of a second to read: on a worker.
            runInBackground<ParsedFeed>(
                QThreadPool::globalInstance(), this,
                [body, observer = feedParseObserver()] {
                    if (observer)
                        observer();
                    ParsedFeed parsed;
                    parsed.appcast = parseAppcast(body, &parsed.error);
                    return parsed;
                },
                [this, result, inBackground](const ParsedFeed &parsed) mutable {
                    result.error = parsed.error;
                    if (parsed.appcast) {
                        result.newest = parsed.appcast->newest();
                        // Only a strictly newer version is an update: a feed whose newest item is
                        // 1.4 while 1.4.0 runs gives UpToDate. newest can be dereferenced here
                        // because parseAppcast returns no appcast without at least one item.
                        result.status = compareVersions(result.newest->version, m_currentVersion) > 0
                                            ? UpdateCheckResult::Status::UpdateAvailable
                                            : UpdateCheckResult::Status::UpToDate;
                    }
                    finish(result, inBackground);
                });
            // The worker's result callback calls finish itself, so this path must not also reach
            // the finish below.
            return;
        }
        finish(result, inBackground);
    });
}

void AutoUpdater::setFeedParseObserverForTesting(std::function<void()> observer)
{
    feedParseObserver() = std::move(observer);
}

QString AutoUpdater::describe(const UpdateCheckResult &result)
{
    switch (result.status) {
    case UpdateCheckResult::Status::UpdateAvailable:
        return QStringLiteral("Version %1 is available (this is %2).")
            .arg(qv::displayText(result.newest->displayVersion, qv::kNameChars), result.currentVersion);
    case UpdateCheckResult::Status::UpToDate:
        return QStringLiteral("The launcher is up to date (version %1).").arg(result.currentVersion);
    case UpdateCheckResult::Status::Failed:
        break;
    }
    // A failed check is described by its error text.
    return QStringLiteral("Failed to check updates: %1").arg(result.error);
}

void AutoUpdater::finish(UpdateCheckResult result, bool inBackground)
{
    if (result.status == UpdateCheckResult::Status::Failed)
        qWarning().noquote() << QStringLiteral("Failed to check updates: ") + result.error;
    else
        qInfo().noquote() << describe(result);
    emit checkFinished(result, inBackground);
    // A background check ends with the signal; only a check the operator asked for reaches a
    // reporter or a dialogue.
    if (inBackground)
        return;
    if (m_reporter)
        m_reporter(result);
    else
        reportToOperator(result);
}

void AutoUpdater::reportToOperator(const UpdateCheckResult &result)
{
    const QString title = QStringLiteral("Check updates");
    // Installing is offered only when all four hold: a newer version, an installer that can
    // install here, a public key, and a signature on the item. Otherwise the operator only sees
    // the text.
    const bool installable = result.status == UpdateCheckResult::Status::UpdateAvailable
                             && UpdateInstaller::instance().canInstall() && !m_publicKey.isEmpty()
                             && !result.newest->edSignature.isEmpty();
    if (!installable) {
        showOkPlatformAlert(title, describe(result));
        return;
    }
    if (showOkCancelDialogue(title, describe(result) + QStringLiteral("\nInstall it now?")))
        install(*result.newest);
}

void AutoUpdater::install(const AppcastItem &item)
{
    // One download at a time: an install asked for while one runs is ignored.
    if (m_download)
        return;
    auto *download = new UpdateDownload(m_network, item, m_publicKey,
                                        QStandardPaths::writableLocation(QStandardPaths::TempLocation), this);
    m_download = download;
    connect(download, &UpdateDownload::progressChanged, this,
            [this](const UpdateDownloadProgress &progress) { Q_EMIT updateProgress(progress.received, progress.total); });
    connect(download, &UpdateDownload::finished, this, [this](const UpdateDownloadResult &result) {
        // Cleared first so that another install can start, whatever the outcome.
        m_download = nullptr;
        if (result.stopped) {
            qInfo().noquote() << QStringLiteral("The launcher update's download was stopped");
            return;
        }
        const QString title = QStringLiteral("Check updates");
        // Starts as the download's error; runInstaller can replace it with its own reason, which
        // the alert then shows.
        QString error = result.error;
        // Nothing downloaded runs unless the feed's key signed exactly these bytes.
        if (result.ok() && UpdateInstaller::instance().runInstaller(result.installerPath, &error))
            return;
        qWarning().noquote() << QStringLiteral("The update was not installed: ") + error;
        showOkPlatformAlert(title, QStringLiteral("The update was not installed: %1").arg(error));
    });
    // The URL is cut to 300 characters for the log.
    qInfo().noquote() << QStringLiteral("Downloading the launcher update %1").arg(item.url.toDisplayString().left(300));
    download->start();
}

void AutoUpdater::stopUpdateDownload()
{
    // This only asks the download to stop; m_download is cleared when its finished signal arrives.
    if (m_download)
        m_download->kill();
}
