#include "launcher/custom_code/actions/game_file_request.h"

#include "qv_commons/http_fetch.h"

namespace {
constexpr int kSilenceLimitMs = 10000;
int g_silenceLimitMs = kSilenceLimitMs;
}

QNetworkRequest gameFileRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(g_silenceLimitMs);
    return request;
}

QString gameFileTransferError(const qv::HttpResult &result)
{
    // The fetch names what went wrong: a check's or the sink's reason, a time-out, a refused redirect.
    if (!result.ok())
        return result.error;
    return result.status == 200 ? QString() : QStringLiteral("Bad response: %1").arg(result.status);
}

void setGameFileTimeoutForTesting(int ms)
{
    g_silenceLimitMs = ms > 0 ? ms : kSilenceLimitMs;
}
