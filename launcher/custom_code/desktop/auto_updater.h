#pragma once
// Our own self-updater: reads the appcast at the feed URL, compares the
// newest item with the running version, checks on a schedule and on demand.
// A foreground check reports to the operator; an update is installed only
// after its signature is verified against the public key of the updater's
// settings (and only where the platform can install, see UpdateInstaller).
#include "launcher/custom_code/desktop/appcast.h"
#include "launcher/custom_code/desktop/update_download.h"
#include "launcher/custom_code/desktop/update_signature.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

struct UpdateCheckResult
{
    enum class Status { UpdateAvailable, UpToDate, Failed };
    Status status = Status::Failed;
    QString currentVersion;
    std::optional<AppcastItem> newest;
    QString error;
};

// "updater.json" in the per-user config folder: {"publicKey": "<base64 Ed25519 key>"}.
struct UpdaterSettings
{
    QString publicKey;
    static QString filePath();
    static UpdaterSettings load();
};

class AutoUpdater : public QObject
{
    Q_OBJECT
public:
    explicit AutoUpdater(const QString &currentVersion, QObject *parent = nullptr);
    ~AutoUpdater() override;

    // False with the reason for an empty or malformed URL.
    bool setFeedURL(const QString &url, QString *error = nullptr);
    QUrl feedURL() const { return m_feedUrl; }
    // Seconds between scheduled checks; starts the schedule.
    void setScheduledCheckInterval(int seconds);
    int scheduledCheckInterval() const { return m_interval; }
    void setPublicKey(const QString &base64) { m_publicKey = base64; }

    // A background check reports to nobody but the log; a foreground one
    // (the tray's "Check updates") tells the operator the outcome.
    void checkForUpdates(bool inBackground);

    // How a foreground result reaches the operator; by default a native alert
    // (and, where installing is possible, an OK / Cancel question).
    using Reporter = std::function<void(const UpdateCheckResult &)>;
    void setReporter(Reporter reporter) { m_reporter = std::move(reporter); }
    static QString describe(const UpdateCheckResult &result);
    // Runs on the thread that reads the feed, just before it reads it.
    static void setFeedParseObserverForTesting(std::function<void()> observer);

    // Downloads the item's installer (UpdateDownload), then runs it once its
    // signature is verified; a failure reaches the operator as an alert.
    void install(const AppcastItem &item);
    // Ends a running update download; nothing of it is left. It counts as
    // downloading until its finished.
    void stopUpdateDownload();
    bool isDownloadingUpdate() const { return m_download; }

signals:
    void checkFinished(const UpdateCheckResult &result, bool inBackground);
    void updateProgress(qint64 received, qint64 total);

private:
    void finish(UpdateCheckResult result, bool inBackground);
    void reportToOperator(const UpdateCheckResult &result);

    QString m_currentVersion;
    QUrl m_feedUrl;
    int m_interval = 0;
    QTimer m_schedule;
    QString m_publicKey;
    Reporter m_reporter;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<UpdateDownload> m_download;
};
