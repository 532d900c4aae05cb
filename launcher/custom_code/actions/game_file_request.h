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
// Why a finished fetch failed, or "" when it did not: a check's or the sink's
// reason as it stands, a network failure in the operator's words. Qt reports
// a time-out as a cancel with the status already 200; this says time-out.
QString gameFileTransferError(const qv::HttpResult &result);
// Tests shorten the silence limit (10 s); 0 restores it.
void setGameFileTimeoutForTesting(int ms);
