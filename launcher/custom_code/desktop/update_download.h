#pragma once
// The download of a launcher update as a job: the feed item's installer
// fetched into a folder (http and https only, redirects within its origin, no
// more bytes than the item's length, or kMaxUnlistedBytes where the feed gives
// none), then its signature checked against the feed's key. Only a verified
// installer is handed on; any other file is removed.
#include "launcher/custom_code/desktop/appcast.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
namespace qv {
class HttpFetch;
}

struct UpdateDownloadResult
{
    QString installerPath;  // the verified installer, when error is empty
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class UpdateDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnlistedBytes = 512LL * 1024 * 1024;

    UpdateDownload(QNetworkAccessManager *network, AppcastItem item, QString publicKey, QString folder,
                   QObject *parent = nullptr);
    ~UpdateDownload() override;

    // finished() comes once, later, from the event loop.
    void start();
    // Ends the download at once: nothing more is emitted and no file is left.
    void kill();

    // The installer's name in the folder: the address's last part when it is
    // a plain ".exe" name that Windows reads as written (no device, nothing
    // trimmed), else "launcher-update.exe".
    static QString fileNameFor(const QUrl &url);

Q_SIGNALS:
    // total is -1 while the size is not known.
    void progress(qint64 received, qint64 total);
    void finished(const UpdateDownloadResult &result);

private:
    void verify();
    void end(const UpdateDownloadResult &result);

    QNetworkAccessManager *m_network;
    AppcastItem m_item;
    QString m_publicKey;
    QString m_target;
    qv::HttpFetch *m_fetch = nullptr;
    // The download was put in place; until verified it is removed on any end but success.
    bool m_inPlace = false;
    bool m_killed = false;
    bool m_ended = false;
};
