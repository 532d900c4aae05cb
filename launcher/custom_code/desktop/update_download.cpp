/*
 * Downloads a feed item's installer as a Job, and hands it on only after its signature has been
 * checked. doStart checks the address and builds an HttpFetch with redirect, status and size
 * checks, plus a sink given a ".part" name and the final name. When the fetch succeeds, m_inPlace
 * is set and verify() checks the signature on the global thread pool. end() is the single exit: it
 * runs once, removes any placed file that did not pass, fills m_result and emits the result. A
 * kill cancels a running fetch but waits for a check that is already running.
 */
#include "launcher/custom_code/desktop/update_download.h"

#include "launcher/custom_code/desktop/update_signature.h"
#include "launcher/custom_code/platform/file_replace.h"
#include "qv_commons/background_work.h"
#include "qv_commons/http_checks.h"
#include "qv_commons/web_address.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
// Passed to QNetworkRequest::setTransferTimeout, which aborts a transfer that moves no data for 30
// seconds.
constexpr int kTransferTimeoutMs = 30000;
}

UpdateDownload::UpdateDownload(QNetworkAccessManager *network, AppcastItem item, QString publicKey, QString folder,
                               QObject *parent)
    : Job(parent),
      m_network(network),
      m_item(std::move(item)),
      m_publicKey(std::move(publicKey)),
      m_target(QDir(folder).filePath(fileNameFor(m_item.url)))
{
}

UpdateDownload::~UpdateDownload()
{
    if (m_fetch)
        m_fetch->cancel();
    // A placed file is deleted unless a verified installer path was handed on in the result.
    if (m_inPlace && m_result.installerPath.isEmpty())
        QFile::remove(m_target);
}

QString UpdateDownload::fileNameFor(const QUrl &url)
{
    // The name comes from the feed: no folder part, no "..", nothing a shell
    // reads. Windows starts it as a program, so it ends in ".exe" (a .bat or
    // .cmd would run through cmd.exe), and nothing Windows reads otherwise: a
    // device (CON, COM1.exe) or a name it trims ("setup.exe.", "setup.exe ").
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,95}\\.exe$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // QUrl::fileName is the last path segment, which is empty for an address ending in "/"; that
    // case falls back to the fixed name.
    const QString name = url.fileName();
    if (plain.match(name).hasMatch() && !name.contains(QLatin1String("..")) && !device.match(name).hasMatch())
        return name;
    return QStringLiteral("launcher-update.exe");
}

void UpdateDownload::doStart()
{
    const QUrl &url = m_item.url;
    // A non-http(s) address ends the job before any request is made. The address is cut to 300
    // characters in the message.
    if (!isWebAddress(url)) {
        const QString why =
            QStringLiteral("the update's address is not an http(s) address: %1").arg(url.toDisplayString().left(300));
        end({}, why);
        return;
    }
    // The listed length caps the body when the feed gives one; otherwise the cap is 512 MiB.
    const qint64 limit = m_item.length > 0 ? m_item.length : kMaxUnlistedBytes;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_fetch = new qv::HttpFetch(m_network, request);
    m_fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
    m_fetch->addCheck(std::make_shared<qv::ExpectedStatusCheck>());
    m_fetch->addCheck(std::make_shared<qv::SizeCapCheck>(
        limit, qv::SizeCapCheck::answerTooLarge(QStringLiteral("the launcher update"), limit)));
    m_fetch->setSink(std::make_shared<qv::FileSink>(m_target + QStringLiteral(".part"), m_target,
                                                    QStringLiteral("the launcher update"), file_replace::replaceFile));
    const qint64 listed = m_item.length > 0 ? m_item.length : -1;
    // Progress reports the feed's length as the total when it is listed, and otherwise whatever
    // total the fetch reports.
    m_fetch->setProgress([this, listed](qint64 received, qint64 total) {
        Q_EMIT progressChanged({received, listed > 0 ? listed : total});
    });
    m_fetch->start([this](const qv::HttpResult &result) {
        // Cleared first so that neither the destructor nor doKill cancels a fetch that has already
        // finished.
        m_fetch = nullptr;
        if (!result.ok() || result.networkError != QNetworkReply::NoError) {
            end({}, QStringLiteral("the download failed: ") + result.error);
            return;
        }
        // Set before the check so that every end other than a verified one removes the file.
        m_inPlace = true;
        verify();
    });
}

void UpdateDownload::verify()
{
    // Ed25519 reads every byte: hundreds of megabytes are checked on a worker.
    const QString path = m_target;
    // Values are copied into the worker lambda so the worker thread reads no member of this
    // object.
    const QString signature = m_item.edSignature;
    const QString key = m_publicKey;
    runInBackground<QString>(QThreadPool::globalInstance(), this, [path, signature, key] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("the downloaded update cannot be read: ") + file.errorString();
        const qint64 size = file.size();
        // Maps the whole file instead of reading it into memory; an empty file gets no mapping and
        // is checked as zero bytes.
        const uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
        if (size > 0 && !bytes)
            return QStringLiteral("the downloaded update cannot be read: ") + file.errorString();
        QString error;
        // fromRawData does not copy, so the bytes stay valid only while the mapping, and thus
        // `file`, lives; both last until the lambda returns.
        const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), size);
        return verifyUpdateSignature(data, signature, key, &error) ? QString() : error;
    }, [this](const QString &error) { end(error.isEmpty() ? m_target : QString(), error); });
}

void UpdateDownload::doKill()
{
    // The check in hand reads the file: the run ends when the check is done.
    if (m_inPlace)
        return;
    if (m_fetch) {
        m_fetch->cancel();  // the part file is gone when this returns
        m_fetch = nullptr;
    }
    // Ends with neither a path nor an error; whether the result counts as stopped is left to Job's
    // own state.
    end({}, {});
}

void UpdateDownload::end(const QString &installerPath, const QString &error)
{
    // Both the kill path and the fetch or check callback can reach this; the guard lets only the
    // first one produce a result.
    if (hasEnded())
        return;
    // A job that is stopped while its check runs is not verified even if the check passes, so its
    // file is removed and no installer path is handed on.
    const bool verified = !isStopped() && error.isEmpty();
    if (!verified && m_inPlace)
        QFile::remove(m_target);
    m_result.installerPath = verified ? installerPath : QString();
    m_result.error = error;
    emitResult();
}
