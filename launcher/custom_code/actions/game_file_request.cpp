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
    if (result.failure == qv::HttpResult::Failure::Refused || result.failure == qv::HttpResult::Failure::Sink)
        return result.error;
    switch (result.networkError) {
    case QNetworkReply::NoError:
        return result.status == 200 ? QString() : QStringLiteral("Bad response: %1").arg(result.status);
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("time-out: nothing arrived for %1 s").arg(g_silenceLimitMs / 1000.0);
    default:
        break;
    }
    if (result.status > 0 && result.status != 200)
        return QStringLiteral("Bad response: %1").arg(result.status);
    return result.error;
}

void setGameFileTimeoutForTesting(int ms)
{
    g_silenceLimitMs = ms > 0 ? ms : kSilenceLimitMs;
}
