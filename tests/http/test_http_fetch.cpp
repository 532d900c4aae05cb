// The one HTTP request against a raw loopback server: each check refuses what
// it is there for, and the file sink replaces its target only when all agree.
#include "launcher/custom_code/actions/arriving_crc32_check.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/platform/file_replace.h"
#include "qv_commons/http_checks.h"
#include "qv_commons/http_fetch.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers each path with fixed raw bytes (head and body as given) and closes
// the connection after them, so a body shorter than its length ends there.
class RawServer : public QTcpServer
{
public:
    RawServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    QHash<QString, QByteArray> answers;
    QStringList asked;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QString path = QString::fromLatin1(pending.left(pending.indexOf("\r\n")).split(' ').value(1));
        m_pending.remove(socket);
        asked << path;
        socket->write(answers.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
    }
    QHash<QTcpSocket *, QByteArray> m_pending;
};

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) % 251);
    return bytes;
}

QByteArray answer(const QByteArray &body, int length, int status = 200, const QByteArray &extra = {})
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nConnection: close\r\n" + extra;
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return head + "\r\n" + body;
}

QByteArray chunked(const QByteArray &body, int length = -1)
{
    QByteArray text;
    for (qsizetype at = 0; at < body.size(); at += 1000) {
        const QByteArray piece = body.mid(at, 1000);
        text += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return answer(text + "0\r\n\r\n", length, 200, "Transfer-Encoding: chunked\r\n");
}

constexpr int kListed = 3000;
constexpr qint64 kCap = 4096;

} // namespace

class TestHttpFetch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        QVERIFY(m_other.listen(QHostAddress::LocalHost));
        const QByteArray good = pattern(kListed);
        QByteArray damaged = good;
        damaged[kListed / 2] = char(damaged[kListed / 2] ^ 0x20);
        const QByteArray big = pattern(int(kCap) + 1000);
        auto &a = m_server.answers;
        a["/good"] = answer(good, kListed);
        a["/big"] = answer(big, int(big.size()));
        // The head alone says too much: refused before any byte, not cut short.
        a["/says-big"] = answer(good.left(100), int(big.size()));
        a["/big-chunked"] = chunked(big);
        a["/cut"] = answer(good.left(1000), kListed);
        a["/chunked-short"] = chunked(good.left(2000), kListed);
        a["/chunked-long"] = chunked(good + "tail", kListed);
        a["/damaged"] = answer(damaged, kListed);
        // A compressed answer: its Content-Length counts other bytes than the inflated ones that arrive.
        const QByteArray deflated = qCompress(good).mid(4);
        a["/deflated"] = answer(deflated, int(deflated.size()), 200, "Content-Encoding: deflate\r\n");
        a["/error-page"] = answer(good, kListed, 404);
        a["/here"] = answer({}, 0, 302, "Location: /good\r\n");
        a["/away"] = answer({}, 0, 302, "Location: " + m_other.base().toLatin1() + "/good\r\n");
        m_other.answers["/good"] = answer(good, kListed);
    }

    void checks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("checks");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("error");
        using F = qv::HttpResult::Failure;
        const QString all = QStringLiteral("cap length origin status crc");
        QTest::newRow("all agree") << "/good" << all << int(F::None) << "";
        QTest::newRow("over the cap by Content-Length") << "/says-big" << "cap" << int(F::Refused) << "too large";
        QTest::newRow("over the cap by chunked body") << "/big-chunked" << "cap" << int(F::Refused) << "too large";
        QTest::newRow("body cut short, connection closed") << "/cut" << "length" << int(F::Transport) << "";
        QTest::newRow("chunked body short of its length")
            << "/chunked-short" << "length" << int(F::Refused) << "ended after 2000 of the 3000 bytes";
        QTest::newRow("chunked body past its length")
            << "/chunked-long" << "length" << int(F::Refused) << "more than the 3000 bytes its Content-Length";
        QTest::newRow("compressed body") << "/deflated" << all << int(F::None) << "";
        QTest::newRow("CRC mismatch") << "/damaged" << "crc" << int(F::Refused) << "arrived damaged: 3000 bytes";
        QTest::newRow("more than listed") << "/big" << "crc" << int(F::Refused) << "more than the 3000 bytes listed";
        QTest::newRow("same-origin redirect followed") << "/here" << all << int(F::None) << "";
        QTest::newRow("cross-origin redirect refused")
            << "/away" << "origin" << int(F::Refused) << "refused a redirect to another address: " + m_other.base();
        QTest::newRow("error page") << "/error-page" << "status" << int(F::Refused) << "Bad response: 404";
    }
    void checks()
    {
        QFETCH(QString, path);
        QFETCH(QString, checks);
        QFETCH(int, failure);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString target = dir.filePath("game.pak");
        const QString temp = target + ".part";
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        m_other.asked.clear();

        QNetworkAccessManager network;
        auto *fetch = new qv::HttpFetch(&network, QNetworkRequest(QUrl(m_server.base() + path)));
        if (checks.contains("cap"))
            fetch->addCheck(std::make_shared<qv::SizeCapCheck>(kCap, QStringLiteral("too large")));
        if (checks.contains("length"))
            fetch->addCheck(std::make_shared<qv::ContentLengthCheck>());
        if (checks.contains("origin"))
            fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
        if (checks.contains("status"))
            fetch->addCheck(std::make_shared<qv::ExpectedStatusCheck>());
        if (checks.contains("crc"))
            addListedFileChecks(*fetch, kListed, crc32Text(getCRC32(pattern(kListed))));
        fetch->setSink(std::make_shared<qv::FileSink>(temp, target, QStringLiteral("game.pak"),
                                                      &file_replace::replaceFile));
        std::optional<qv::HttpResult> result;
        int ends = 0;
        fetch->start([&](const qv::HttpResult &r) {
            result = r;
            ++ends;
        });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);

        QCOMPARE(int(result->failure), failure);
        QVERIFY2(result->error.contains(error), qPrintable(result->error));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), failure == int(qv::HttpResult::Failure::None) ? pattern(kListed) : "old");
        QVERIFY(!QFile::exists(temp));
        QVERIFY(m_other.asked.isEmpty());
        // The fetch ended once and is gone.
        QTRY_COMPARE(network.findChildren<QNetworkReply *>().size(), 0);
        QCOMPARE(ends, 1);
    }

    // An error status is an answer, not a failure, unless a check says otherwise.
    void errorStatusIsAnAnswer()
    {
        QNetworkAccessManager network;
        auto *fetch = new qv::HttpFetch(&network, QNetworkRequest(QUrl(m_server.base() + "/error-page")));
        auto sink = std::make_shared<qv::MemorySink>(kCap);
        fetch->setSink(sink);
        std::optional<qv::HttpResult> result;
        fetch->start([&](const qv::HttpResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QVERIFY(result->ok());
        QCOMPARE(result->status, 404);
        QCOMPARE(sink->takeBody(), pattern(kListed));
    }

private:
    RawServer m_server;
    RawServer m_other;
};

QTEST_GUILESS_MAIN(TestHttpFetch)
#include "test_http_fetch.moc"
