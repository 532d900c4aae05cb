#pragma once
// The one rule for every picture fetched from outside (news, games and zone
// pictures, the credits' portraits, knowledge-base cards): only an http(s)
// address with a host, redirects within its origin only, a 200 answer only,
// a byte cap checked while the answer arrives, read cache-first into memory.
// The bytes then go through bounded_picture::decode (raster formats only,
// bounded in pixels, on a picture worker), and a picture not shown is noted
// with bounded_picture::logRefusal. The disk caches keep to their owner.
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <functional>

class QNetworkDiskCache;
class QNetworkAccessManager;
namespace qv {
class HttpFetch;
}

namespace bounded_picture {

// The picture's bytes, or why there are none.
struct Fetched
{
    QByteArray bytes;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Starts the fetch and returns it (cancel() ends it and done never runs);
// done runs once on network's thread. For an address that is not http(s)
// with a host nothing is fetched: nullptr, and done never runs.
qv::HttpFetch *fetchPicture(QNetworkAccessManager *network, QNetworkRequest request, qint64 maxBytes,
                            std::function<void(const Fetched &)> done);

// Puts cache in folder, owner-only at any umask: the folder is made 0700 and
// the folders the cache makes in it (and any left open by an earlier
// version) are tightened to 0700; the files Qt writes there are 0600.
void setOwnerOnlyCacheFolder(QNetworkDiskCache *cache, const QString &folder);

} // namespace bounded_picture
