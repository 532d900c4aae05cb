#pragma once
// The download of a launcher update as a job: the feed item's installer
// fetched into a folder (http and https only, redirects within its origin, no
// more bytes than the item's length, or kMaxUnlistedBytes where the feed gives
// none), then its signature checked against the feed's key. Only a verified
// installer is handed on; any other file is removed.
#include "launcher/custom_code/actions/job.h"
#include "launcher/custom_code/desktop/appcast.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
namespace qv {
class HttpFetch;
}

struct UpdateDownloadProgress
{
    qint64 received = 0;
    // -1 while the size is not known.
    qint64 total = -1;
};

struct UpdateDownloadResult : JobResult
{
    QString installerPath;  // the verified installer, when ok()
    bool ok() const { return !stopped && error.isEmpty(); }
};

// A Job (job.h). kill() ends the fetch at once (its part file goes with it);
// a kill during the signature check ends once the check is done. A stopped or
// failed download leaves no file; deleting the job removes all but a verified
// installer that finished has handed on.
class UpdateDownload : public Job
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnlistedBytes = 512LL * 1024 * 1024;

    UpdateDownload(QNetworkAccessManager *network, AppcastItem item, QString publicKey, QString folder,
                   QObject *parent = nullptr);
    ~UpdateDownload() override;

    // The installer's name in the folder: the address's last part when it is
    // a plain ".exe" name that Windows reads as written (no device, nothing
    // trimmed), else "launcher-update.exe".
    static QString fileNameFor(const QUrl &url);

Q_SIGNALS:
    void progressChanged(const UpdateDownloadProgress &progress);
    void finished(const UpdateDownloadResult &result);

private:
    void doStart() override;
    void doKill() override;
    JobResult &endResult() override { return m_result; }
    void sendFinished() override { Q_EMIT finished(m_result); }
    void verify();
    void end(const QString &installerPath, const QString &error);

    QNetworkAccessManager *m_network;
    AppcastItem m_item;
    QString m_publicKey;
    QString m_target;
    qv::HttpFetch *m_fetch = nullptr;
    // The download was put in place; until verified it is removed on any end but success.
    bool m_inPlace = false;
    UpdateDownloadResult m_result;
};
