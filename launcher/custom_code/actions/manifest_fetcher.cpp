#include "launcher/custom_code/actions/manifest_fetcher.h"

#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/game_file_request.h"
#include "launcher/custom_code/actions/version_manifest.h"
#include "qv_commons/http_checks.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace {
struct ReadManifest
{
    QByteArray body;
    std::shared_ptr<const ManifestFileList> list;
};
constexpr qsizetype kReadManifestsKept = 4;
// Larger bodies are read again each time rather than held (a 20,000-item manifest is about 1.5 MB).
constexpr qsizetype kMaxKeptManifestBytes = 8 * 1024 * 1024;
} // namespace

// Lives on the fetcher's thread.
class ManifestReader : public QObject
{
public:
    using Report = std::function<void(const ManifestFetcher::Result &)>;
    ~ManifestReader() override;
    void fetch(quint64 id, const QString &url, const QNetworkRequest &request, Report report);
    void cancel(quint64 id);

private:
    ManifestFetcher::Result read(const QString &url, const QByteArray &body);

    QNetworkAccessManager *m_network = nullptr;
    QHash<quint64, QPointer<qv::HttpFetch>> m_fetches;
    QHash<QString, ReadManifest> m_kept;
};

ManifestReader::~ManifestReader()
{
    for (const QPointer<qv::HttpFetch> &fetch : std::as_const(m_fetches))
        delete fetch.data();
}

void ManifestReader::fetch(quint64 id, const QString &url, const QNetworkRequest &request, Report report)
{
    // One network manager for every run, so a check after a check reuses its
    // connections and a run does not pay for setting one up.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    auto *fetch = new qv::HttpFetch(m_network, request);
    m_fetches.insert(id, fetch);
    // No manifest is this large; a bigger answer is refused before it is held whole.
    auto body = std::make_shared<qv::MemorySink>(kMaxManifestBytes);
    fetch->addCheck(std::make_shared<qv::SizeCapCheck>(kMaxManifestBytes, QStringLiteral("it is larger than %1 MiB").arg(kMaxManifestBytes / (1024 * 1024))));
    fetch->addCheck(std::make_shared<qv::ExpectedStatusCheck>());
    fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
    fetch->setSink(body);
    fetch->start([this, id, url, body, report = std::move(report)](const qv::HttpResult &result) {
        m_fetches.remove(id);
        const QString why = gameFileTransferError(result);
        if (!why.isEmpty()) {
            ManifestFetcher::Result failed;
            failed.error = QStringLiteral("The manifest %1 could not be fetched: %2").arg(url, why);
            report(failed);
            return;
        }
        report(read(url, body->takeBody()));
    });
}

ManifestFetcher::Result ManifestReader::read(const QString &url, const QByteArray &body)
{
    ManifestFetcher::Result result;
    result.crc = getCRC32(body);
    const auto kept = m_kept.constFind(url);
    if (kept != m_kept.constEnd() && kept->body == body) {
        result.list = kept->list;
        return result;
    }
    QString error;
    auto list = readManifestFiles(body, url, &error);
    if (!list) {
        result.error = QStringLiteral("The manifest %1 could not be read: %2").arg(url, error);
        return result;
    }
    result.list = std::make_shared<const ManifestFileList>(std::move(*list));
    if (!m_kept.contains(url) && m_kept.size() >= kReadManifestsKept)
        m_kept.clear();
    if (body.size() <= kMaxKeptManifestBytes)
        m_kept.insert(url, ReadManifest{body, result.list});
    else
        m_kept.remove(url);
    return result;
}

void ManifestReader::cancel(quint64 id)
{
    if (const QPointer<qv::HttpFetch> fetch = m_fetches.take(id))
        fetch->cancel();
}

ManifestFetcher &ManifestFetcher::instance()
{
    static QPointer<ManifestFetcher> fetcher;
    if (!fetcher)
        fetcher = new ManifestFetcher;
    return *fetcher;
}

ManifestFetcher::ManifestFetcher() : QObject(QCoreApplication::instance())
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("manifests"));
    m_reader = new ManifestReader;
    m_reader->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread->start();
}

ManifestFetcher::~ManifestFetcher()
{
    m_thread->quit();
    m_thread->wait();  // a parse in hand ends first; a transfer holds no blocking call
    delete m_thread;
}

quint64 ManifestFetcher::fetch(const QString &url, QObject *context, std::function<void(const Result &)> done)
{
    const quint64 id = ++m_last;
    // Built here: the silence limit is read on this thread.
    const QNetworkRequest request = gameFileRequest(QUrl(url));
    // The result comes back through this object, which outlives every
    // context; the context is looked at only on its own thread.
    QPointer<QObject> receiver(context);
    auto report = [self = this, receiver, done = std::move(done)](const Result &result) {
        QMetaObject::invokeMethod(self, [receiver, done, result] {
            if (receiver && done)
                done(result);
        }, Qt::QueuedConnection);
    };
    ManifestReader *reader = m_reader;
    QMetaObject::invokeMethod(reader, [reader, id, url, request, report] {
        reader->fetch(id, url, request, report);
    }, Qt::QueuedConnection);
    return id;
}

void ManifestFetcher::cancel(quint64 id)
{
    ManifestReader *reader = m_reader;
    QMetaObject::invokeMethod(reader, [reader, id] { reader->cancel(id); }, Qt::QueuedConnection);
}
