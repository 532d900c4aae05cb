/*
 * Serves HTTP/1.1 over raw sockets on loopback. Each connection's bytes collect in m_pending until
 * a full header block arrives. onReadyRead then takes the path from the request line, records it
 * and calls answer. answer looks at redirects, then fixed bodies, then folders, and applies the
 * path's Mode to the result. Stalled sockets get no further answers, and both per-socket tables
 * are cleared when the socket disconnects.
 */
#include "tests/support/file_server.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QUrl>

namespace testsupport {

FileServer::FileServer(QObject *parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can cover several pending sockets, so the loop takes them all.
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_pending.remove(socket);
                m_stalledSockets.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

bool FileServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QString FileServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void FileServer::serveFolder(const QString &urlPrefix, const QString &folder)
{
    m_folders.append({urlPrefix, folder});
}

void FileServer::setBody(const QString &path, const QByteArray &body, int status)
{
    m_bodies.insert(path, {status, body});
}

void FileServer::setMode(const QString &path, Mode mode)
{
    m_modes.insert(path, mode);
}

void FileServer::setRedirect(const QString &path, const QString &location, int status)
{
    m_redirects.insert(path, {status, location});
}

void FileServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    for (;;) {
        // Pipelined requests in one read are answered in turn, and a partial header block waits
        // for the next read. Only the header block is consumed, never a request body.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
        const QString target = parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
        // The query is dropped and percent escapes are decoded, so "/files/a%20b.bin?x=1" becomes
        // "/files/a b.bin".
        const QString path = QUrl::fromPercentEncoding(target.section(QLatin1Char('?'), 0, 0).toLatin1());
        m_requested << path;
        answer(socket, path);
        // After a stall or a close, any requests still in the buffer go unanswered.
        if (m_stalledSockets.contains(socket) || socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void FileServer::answer(QTcpSocket *socket, const QString &path)
{
    // A redirect skips fixed bodies, folders and any Mode set for the path.
    if (m_redirects.contains(path)) {
        const auto &[status, location] = m_redirects[path];
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location.toUtf8()
                      + "\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
        return;
    }
    int status = 404;
    QByteArray body;
    if (m_bodies.contains(path)) {
        status = m_bodies[path].first;
        body = m_bodies[path].second;
    } else {
        for (const auto &[prefix, folder] : std::as_const(m_folders)) {
            // Only the first folder whose prefix matches is tried; if its file will not open, the
            // answer stays 404.
            if (!path.startsWith(prefix + QLatin1Char('/')))
                continue;
            QFile file(QDir(folder).filePath(path.mid(prefix.size() + 1)));
            if (file.open(QIODevice::ReadOnly)) {
                status = 200;
                body = file.readAll();
            }
            break;
        }
    }
    const Mode mode = m_modes.value(path, Mode::Normal);
    if (mode == Mode::NotFound) {
        status = 404;
        body = "not found";
    }
    // Any non-200 answer without a body gets a short text body.
    if (status != 200 && body.isEmpty())
        body = "not found";
    // Corrupt flips the middle byte, such as byte 5 of a 10-byte body, and keeps the length
    // unchanged.
    if (mode == Mode::Corrupt && !body.isEmpty())
        body[body.size() / 2] = char(body[body.size() / 2] ^ 0x5a);

    if (mode == Mode::Unsized) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " OK\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
                      + "\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nContent-Type: " + m_types.value(path, "application/octet-stream")
                      + "\r\nConnection: keep-alive\r\n\r\n";
    // Truncate and Stall apply only to 200 answers. The header still states the full length, so a
    // 10-byte body sends 5 bytes against Content-Length 10.
    if (status == 200 && (mode == Mode::Truncate || mode == Mode::Stall)) {
        socket->write(head + body.left(body.size() / 2));
        socket->flush();
        if (mode == Mode::Truncate) {
            socket->disconnectFromHost();
        } else {
            m_stalledSockets.insert(socket);
            Q_EMIT stalled(path);
        }
        return;
    }
    socket->write(head + body);
}

} // namespace testsupport
