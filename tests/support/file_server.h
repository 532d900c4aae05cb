#pragma once
// A small HTTP/1.1 file server on 127.0.0.1 for download tests. Unlike the fake
// backend it can cut a body short, stall in the middle of one, or answer with
// other bytes than the file holds.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

namespace testsupport {

class FileServer : public QTcpServer
{
    Q_OBJECT
public:
    enum class Mode { Normal, NotFound, Truncate, Stall, Corrupt, Unsized };

    explicit FileServer(QObject *parent = nullptr);
    bool start();
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // Files under urlPrefix come from folder ("/files" + "/a/b.bin" -> folder/a/b.bin).
    void serveFolder(const QString &urlPrefix, const QString &folder);
    // A fixed answer for one path (decoded, without query).
    void setBody(const QString &path, const QByteArray &body, int status = 200);
    // Truncate and Stall send half the body (after full headers); Corrupt flips a
    // byte; Unsized sends the body with no Content-Length and closes after it.
    void setMode(const QString &path, Mode mode);
    // Answers a path with a redirect to location (another server, another path).
    void setRedirect(const QString &path, const QString &location, int status = 302);
    // The Content-Type of one path's answer (application/octet-stream otherwise).
    void setContentType(const QString &path, const QByteArray &type) { m_types[path] = type; }

    QStringList requestedPaths() const { return m_requested; }
    int requestCount(const QString &path) const { return int(m_requested.count(path)); }

Q_SIGNALS:
    void stalled(const QString &path);

private:
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);

    QList<std::pair<QString, QString>> m_folders;
    QHash<QString, std::pair<int, QByteArray>> m_bodies;
    QHash<QString, Mode> m_modes;
    QHash<QString, QByteArray> m_types;
    QHash<QString, std::pair<int, QString>> m_redirects;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QSet<QTcpSocket *> m_stalledSockets;
    QStringList m_requested;
};

} // namespace testsupport
