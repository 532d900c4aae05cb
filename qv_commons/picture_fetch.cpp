#include "qv_commons/picture_fetch.h"

#include "qv_commons/bounded_picture.h"
#include "qv_commons/http_checks.h"
#include "qv_commons/web_address.h"
#include "qv_commons/file_ownership.h"

#include <QDirIterator>
#include <QNetworkDiskCache>

namespace bounded_picture {

namespace {
constexpr int kTransferTimeoutMs = 30000;
}

qv::HttpFetch *fetchPicture(QNetworkAccessManager *network, QNetworkRequest request, qint64 maxBytes,
                            std::function<void(const Fetched &)> done)
{
    if (!isWebAddress(request.url()))
        return nullptr;
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(kTransferTimeoutMs);
    auto *fetch = new qv::HttpFetch(network, request);
    // Another host could answer with anything under the picture's name; an
    // error page or a redirect's body is no picture.
    fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
    // Past the cap the answer is dropped while it arrives, not once it is whole.
    fetch->addCheck(std::make_shared<qv::SizeCapCheck>(maxBytes, tooLargeText(maxBytes)));
    fetch->addCheck(std::make_shared<qv::ExpectedStatusCheck>());
    auto received = std::make_shared<qv::MemorySink>(maxBytes);
    fetch->setSink(received);
    fetch->start([received, done = std::move(done)](const qv::HttpResult &result) {
        if (!result.ok() || result.networkError != QNetworkReply::NoError)
            done({{}, result.error});
        else
            done({received->takeBody(), {}});
    });
    return fetch;
}

void setOwnerOnlyCacheFolder(QNetworkDiskCache *cache, const QString &folder)
{
    makeOwnerOnlyFolder(folder);
    restrictToOwner(folder);
    // Qt makes the cache's folders here, with the umask's modes; its files
    // are temporary files renamed into place, 0600 already.
    cache->setCacheDirectory(folder);
    QDirIterator entries(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        restrictToOwner(entries.next());
}

} // namespace bounded_picture
