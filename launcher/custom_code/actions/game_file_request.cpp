#include "launcher/custom_code/actions/game_file_request.h"

#include <QNetworkReply>

namespace {
constexpr int kSilenceLimitMs = 10000;
int g_silenceLimitMs = kSilenceLimitMs;
}

QNetworkRequest gameFileRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(g_silenceLimitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QString gameFileTransferError(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return status == 200 ? QString() : QStringLiteral("Bad response: %1").arg(status);
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("time-out: nothing arrived for %1 s").arg(g_silenceLimitMs / 1000.0);
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("refused a redirect to another address: ")
               + reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toDisplayString();
    default:
        break;
    }
    if (status > 0 && status != 200)
        return QStringLiteral("Bad response: %1").arg(status);
    return reply->errorString();
}

void setGameFileTimeoutForTesting(int ms)
{
    g_silenceLimitMs = ms > 0 ? ms : kSilenceLimitMs;
}

void dropReply(QNetworkReply *&reply, QObject *receiver)
{
    if (!reply)
        return;
    QNetworkReply *held = reply;
    reply = nullptr;
    held->disconnect(receiver);
    held->abort();
    held->deleteLater();
}
