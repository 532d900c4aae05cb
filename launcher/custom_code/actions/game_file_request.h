#pragma once
// Requests for manifests and game files: they give up after a spell of
// silence, and their fetches keep them on the origin they were sent to
// (qv::SameOriginRedirectCheck, as for the backend).
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace qv {
struct HttpResult;
}

QNetworkRequest gameFileRequest(const QUrl &url);
// Why a finished fetch failed, or "" when it did not: the fetch's own reason
// ("timed out: ...", a check's refusal), or the status of another answer than 200.
QString gameFileTransferError(const qv::HttpResult &result);
// Tests shorten the silence limit (10 s); 0 restores it.
void setGameFileTimeoutForTesting(int ms);
