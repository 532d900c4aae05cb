/*
 * Returns 0 or an HTTP status for a request head: the request line must have exactly three parts
 * and a path equal to `path`, each header field must be well formed, and only then are the upgrade
 * fields tested together. The helpers in the anonymous namespace test a comma list for a token, a
 * field name and the protocol version.
 */
#include "launcher/custom_code/device_agent_server/upgrade_request_check.h"

#include <QList>
#include <QUrl>
#include <algorithm>

namespace {

bool headerHasToken(const QByteArray &value, const QByteArray &token)
{
    // Each list member is trimmed and compared without case, so "keep-alive, Upgrade" holds
    // "upgrade".
    const QList<QByteArray> parts = value.split(',');
    for (const QByteArray &part : parts) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Qt's handshake takes a head of at most this many header fields.
constexpr int kMaxHeaderFields = 100;

// A header name as HTTP has it: a token.
bool isToken(const QByteArray &name)
{
    static const QByteArray kSigns = "!#$%&'*+-.^_`|~";
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || kSigns.contains(c);
    });
}

// HTTP/1.1 or later, read the way Qt's handshake reads it (a number).
bool isHttp11OrLater(const QByteArray &protocol)
{
    bool ok = false;
    // "HTTP/1.1" gives 1.1 and "HTTP/2" gives 2; a version that is not a number leaves ok false.
    const float version = protocol.startsWith("HTTP/") ? protocol.mid(5).toFloat(&ok) : 0.0f;
    return ok && version >= 1.1f;
}

} // namespace

int upgrade_request_check::statusOf(const QByteArray &head, const QByteArray &path)
{
    const QList<QByteArray> lines = head.split('\n');
    // Split on single spaces, so a doubled space adds an empty part and the line is refused.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3)
        return 400;
    QByteArray target = requestLine[1];
    if (target.startsWith("http://") || target.startsWith("https://"))
        target = QUrl::fromEncoded(target).path(QUrl::FullyEncoded).toUtf8();
    const qsizetype cut = target.indexOf('?');
    const QByteArray requestPath = cut < 0 ? target : target.left(cut);
    if (requestPath != path)
        return 404;

    QByteArray host, upgrade, connection, key, version;
    int fields = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &raw = lines[i];
        if (raw.startsWith(' ') || raw.startsWith('\t'))
            continue;  // a folded line goes on the field before it
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or an empty one, gets an empty name, which isToken refuses with
        // 400.
        const QByteArray name = line.left(std::max<qsizetype>(colon, 0)).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // The 101st valid field is refused.
        if (!isToken(name) || value.contains('\0') || ++fields > kMaxHeaderFields)
            return 400;
        // A repeated field keeps its last value.
        if (name == "host")
            host = value;
        else if (name == "upgrade")
            upgrade = value;
        else if (name == "connection")
            connection = value;
        else if (name == "sec-websocket-key")
            key = value;
        else if (name == "sec-websocket-version")
            version = value;
    }
    const bool isUpgrade = requestLine[0] == "GET" && isHttp11OrLater(requestLine[2]) && !host.isEmpty()
        && upgrade.compare("websocket", Qt::CaseInsensitive) == 0 && headerHasToken(connection, "upgrade")
        && !key.isEmpty() && version == "13";
    return isUpgrade ? 0 : 400;
}
