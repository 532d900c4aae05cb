// The one HTTP request against raw loopback servers: each check refuses what
// it is there for, the file sink replaces its target only when all agree, and
// each way a transfer goes wrong ends it with a text that says what happened.
#include "launcher/custom_code/actions/arriving_crc32_check.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/platform/file_replace.h"
#include "qv_commons/http_checks.h"
#include "qv_commons/http_fetch.h"
#include "tests/support/compressed_body.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

// An answer sent slowly: the first atOnce bytes at once, then piece bytes
// every intervalMs.
struct Trickle
{
    QByteArray bytes;
    qsizetype atOnce = 0;
    int piece = 1;
    int intervalMs = 20;
};

// Answers each path with fixed raw bytes (head and body as given) and closes
// the connection after them, so a body shorter than its length ends there.
// A trickled path gets its bytes slowly; a path with no answer gets nothing.
template <typename Server>
class RawServer : public Server
{
public:
    RawServer()
    {
        QObject::connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = this->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }
    QString base(const char *scheme = "http") const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(this->serverPort());
    }
    QHash<QString, QByteArray> answers;
    QHash<QString, Trickle> trickles;
    QStringList silent;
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
        if (silent.contains(path))
            return;
        if (trickles.contains(path)) {
            trickle(socket, trickles.value(path));
            return;
        }
        socket->write(answers.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
    }
    void trickle(QTcpSocket *socket, const Trickle &t)
    {
        socket->write(t.bytes.left(t.atOnce));
        auto *timer = new QTimer(socket);
        auto at = std::make_shared<qsizetype>(t.atOnce);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, t, at] {
            socket->write(t.bytes.mid(*at, t.piece));
            *at += t.piece;
            if (*at >= t.bytes.size())
                socket->disconnectFromHost();
        });
        timer->start(t.intervalMs);
    }
    QHash<QTcpSocket *, QByteArray> m_pending;
};
using PlainServer = RawServer<QTcpServer>;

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
using F = qv::HttpResult::Failure;

// Holds the fetches started meanwhile to a short stall window.
struct ShortStallWindow
{
    explicit ShortStallWindow(int ms) { qv::HttpFetch::setStallWindowForTesting(ms); }
    ~ShortStallWindow() { qv::HttpFetch::setStallWindowForTesting(0); }
};

std::optional<qv::HttpResult> fetchInto(QNetworkAccessManager &network, QNetworkRequest request,
                                        std::shared_ptr<qv::MemorySink> sink, int deadlineMs = 0)
{
    auto *fetch = new qv::HttpFetch(&network, std::move(request));
    fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
    fetch->setSink(std::move(sink));
    fetch->setDeadline(deadlineMs);
    std::optional<qv::HttpResult> result;
    fetch->start([&](const qv::HttpResult &r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return std::nullopt;
    return result;
}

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
        a["/damaged"] = answer(damaged, kListed);
        // A compressed answer: its Content-Length counts other bytes than the inflated ones that arrive.
        const QByteArray deflated = testsupport::deflated(good, testsupport::Wrapper::Zlib);
        a["/deflated"] = answer(deflated, int(deflated.size()), 200, "Content-Encoding: deflate\r\n");
        const QByteArray gzip = testsupport::gzipMember(good);
        a["/gzipped"] = answer(gzip, int(gzip.size()), 200, "Content-Encoding: gzip\r\n");
        QByteArray broken = gzip;
        broken.replace(10, 64, QByteArray(64, '\xff'));
        a["/broken-gzip"] = answer(broken, int(broken.size()), 200, "Content-Encoding: gzip\r\n");
        // 64 MiB of zeros in 64 KiB on the wire.
        const QByteArray bomb = testsupport::gzipMember(QByteArray(64 * 1024 * 1024, '\0'));
        a["/gzip-bomb"] = answer(bomb, int(bomb.size()), 200, "Content-Encoding: gzip\r\n");
        // Random hex digits inflate about twice: under Qt's bomb limit, so the cap counts them.
        QByteArray hex(8 * 1024 * 1024, Qt::Uninitialized);
        for (char &c : hex)
            c = "0123456789abcdef"[QRandomGenerator::global()->bounded(16)];
        const QByteArray gzipBig = testsupport::gzipMember(hex);
        a["/gzip-big"] = answer(gzipBig, int(gzipBig.size()), 200, "Content-Encoding: gzip\r\n");
        // Cut where a whole stream would go on, each with its Content-Length matching what is sent:
        // the transfer itself ends well, only the stream says the answer is short.
        const QByteArray hexGzip = testsupport::gzipMember(hex.left(100 * 1024));
        const QByteArray halfGzip = hexGzip.left(hexGzip.size() / 2);
        a["/cut-gzip"] = answer(halfGzip, int(halfGzip.size()), 200, "Content-Encoding: gzip\r\n");
        const QByteArray noTrailer = hexGzip.chopped(8);
        a["/cut-gzip-trailer"] = answer(noTrailer, int(noTrailer.size()), 200, "Content-Encoding: gzip\r\n");
        const QByteArray hexDeflate = testsupport::deflated(hex.left(100 * 1024), testsupport::Wrapper::Zlib);
        const QByteArray halfDeflate = hexDeflate.left(hexDeflate.size() / 2);
        a["/cut-deflate"] = answer(halfDeflate, int(halfDeflate.size()), 200, "Content-Encoding: deflate\r\n");
        QByteArray wrongCrc = gzip;
        wrongCrc[wrongCrc.size() - 8] = char(wrongCrc[wrongCrc.size() - 8] ^ 1);
        a["/gzip-wrong-crc"] = answer(wrongCrc, int(wrongCrc.size()), 200, "Content-Encoding: gzip\r\n");
        const QByteArray trailing = gzip + "more";
        a["/gzip-trailing"] = answer(trailing, int(trailing.size()), 200, "Content-Encoding: gzip\r\n");
        // Members back to back, as gzip allows: the body is all of them.
        const QByteArray members = testsupport::gzipMember(good.left(1000)) + testsupport::gzipMember(good.sliced(1000));
        a["/gzip-members"] = answer(members, int(members.size()), 200, "Content-Encoding: gzip\r\n");
        const QByteArray membersThenJunk = members + "more";
        a["/gzip-members-trailing"] =
            answer(membersThenJunk, int(membersThenJunk.size()), 200, "Content-Encoding: gzip\r\n");
        a["/unasked-encoding"] = answer(gzip, int(gzip.size()), 200, "Content-Encoding: compress\r\n");
        // A real chain of three, and one past the limit.
        a["/hop-1"] = answer({}, 0, 302, "Location: /hop-2\r\n");
        a["/hop-2"] = answer({}, 0, 301, "Location: /hop-3\r\n");
        a["/hop-3"] = answer({}, 0, 307, "Location: /good\r\n");
        for (int i = 1; i <= 6; ++i)
            a["/far-" + QString::number(i)] = answer({}, 0, 302, "Location: /far-" + QByteArray::number(i + 1) + "\r\n");
        a["/far-7"] = answer(good, kListed);
        a["/loop"] = answer({}, 0, 302, "Location: /loop\r\n");
        a["/loop-a"] = answer({}, 0, 302, "Location: /loop-b\r\n");
        a["/loop-b"] = answer({}, 0, 302, "Location: /loop-a\r\n");
        a["/to-file"] = answer({}, 0, 302, "Location: file:///etc/passwd\r\n");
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
        const QString all = QStringLiteral("cap origin status crc");
        QTest::newRow("all agree") << "/good" << all << int(F::None) << "";
        QTest::newRow("over the cap by Content-Length") << "/says-big" << "cap" << int(F::Refused) << "too large";
        QTest::newRow("over the cap by chunked body") << "/big-chunked" << "cap" << int(F::Refused) << "too large";
        QTest::newRow("body cut short, connection closed")
            << "/cut" << "" << int(F::Transport) << "Connection closed";
        QTest::newRow("deflated body") << "/deflated" << all << int(F::None) << "";
        QTest::newRow("gzipped body") << "/gzipped" << all << int(F::None) << "";
        QTest::newRow("gzipped body that does not inflate")
            << "/broken-gzip" << all << int(F::Transport) << "the answer could not be decoded: gzip: invalid";
        QTest::newRow("gzip cut in half")
            << "/cut-gzip" << "" << int(F::Transport) << "the answer could not be decoded: the gzip stream is cut short";
        QTest::newRow("gzip without its trailer")
            << "/cut-gzip-trailer" << "" << int(F::Transport)
            << "the answer could not be decoded: the gzip stream is cut short";
        QTest::newRow("deflate cut in half") << "/cut-deflate" << "" << int(F::Transport)
                                             << "the answer could not be decoded: the deflate stream is cut short";
        QTest::newRow("gzip with a wrong check")
            << "/gzip-wrong-crc" << "" << int(F::Transport) << "the answer could not be decoded: gzip: incorrect data check";
        QTest::newRow("bytes after the gzip stream") << "/gzip-trailing" << "" << int(F::Transport)
                                                     << "the answer could not be decoded: bytes follow the end of its gzip stream";
        QTest::newRow("two gzip members") << "/gzip-members" << all << int(F::None) << "";
        QTest::newRow("bytes after the last gzip member")
            << "/gzip-members-trailing" << "" << int(F::Transport)
            << "the answer could not be decoded: bytes follow the end of its gzip stream";
        QTest::newRow("an encoding not asked for")
            << "/unasked-encoding" << "" << int(F::Transport) << "the answer could not be decoded: it is compressed as compress";
        // Without a cap the ratio still ends it; with one the cap comes first.
        QTest::newRow("gzip bomb") << "/gzip-bomb" << "" << int(F::Transport)
                                   << "the answer could not be decoded: it inflates to more than 40 times its size";
        QTest::newRow("gzip bomb under a cap") << "/gzip-bomb" << all << int(F::Refused) << "too large";
        QTest::newRow("gzip body past the cap") << "/gzip-big" << "cap" << int(F::Refused) << "too large";
        QTest::newRow("redirect loop")
            << "/loop" << all << int(F::Refused) << "too many redirects: a loop back to " + m_server.base() + "/loop";
        QTest::newRow("redirect loop through two addresses")
            << "/loop-a" << all << int(F::Refused) << "too many redirects: a loop back to " + m_server.base() + "/loop-a";
        QTest::newRow("redirect to a file")
            << "/to-file" << all << int(F::Transport) << "refused a redirect to a non-http address: file:///etc/passwd";
        QTest::newRow("CRC mismatch") << "/damaged" << "crc" << int(F::Refused) << "arrived damaged: 3000 bytes";
        QTest::newRow("more than listed") << "/big" << "crc" << int(F::Refused) << "more than the 3000 bytes listed";
        QTest::newRow("same-origin redirect followed") << "/here" << all << int(F::None) << "";
        QTest::newRow("three same-origin redirects followed") << "/hop-1" << all << int(F::None) << "";
        QTest::newRow("six redirects") << "/far-1" << all << int(F::Refused) << "too many redirects (more than 5)";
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

        if (error.isEmpty())
            QVERIFY2(result->error.isEmpty(), qPrintable(result->error));
        else
            QVERIFY2(result->error.contains(error), qPrintable(result->error));
        QCOMPARE(int(result->failure), failure);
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

    // Whatever the server does slowly, the fetch ends, and says it timed out;
    // a slow but steady body is no time-out.
    void deadlines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<QString>("error");
        const QString stalled = QStringLiteral("timed out: less than 4 KiB arrived in 0.3 s");
        QTest::newRow("body trickling") << "/trickle-body" << 0 << 0 << stalled;
        QTest::newRow("head trickling") << "/trickle-head" << 0 << 0 << stalled;
        QTest::newRow("no answer at all") << "/silent" << 0 << 0 << stalled;
        QTest::newRow("steady body over several windows") << "/steady" << 0 << 0 << "";
        QTest::newRow("steady body past the call's deadline")
            << "/steady" << 500 << 0 << "timed out: no whole answer within 0.5 s";
        // Qt's transfer time-out does not count the bytes of a head: whether none came or they trickle,
        // what is true is that no whole head came in time.
        const QString noHead = QStringLiteral("timed out: the answer's head did not arrive whole within 0.15 s");
        QTest::newRow("silence past the transfer time-out") << "/silent" << 0 << 150 << noHead;
        QTest::newRow("head trickling past the transfer time-out") << "/trickle-head" << 0 << 150 << noHead;
        QTest::newRow("body silent past the transfer time-out")
            << "/quiet-body" << 0 << 150 << "timed out: nothing arrived for 0.15 s";
    }
    void deadlines()
    {
        QFETCH(QString, path);
        QFETCH(int, deadlineMs);
        QFETCH(int, silenceMs);
        QFETCH(QString, error);
        ShortStallWindow window(300);
        auto &t = m_server.trickles;
        const QByteArray body = pattern(kListed);
        t["/trickle-body"] = {answer(body, kListed), 60};
        t["/trickle-head"] = {answer(body, kListed), 0};
        t["/quiet-body"] = {answer(body, kListed), 200, 1, 100000};
        // 2 KiB every 50 ms: 12 KiB a window, for about a second.
        const QByteArray steady = pattern(48 * 1024);
        t["/steady"] = {answer(steady, int(steady.size())), 100, 2048, 50};
        m_server.silent = {QStringLiteral("/silent")};

        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_server.base() + path));
        request.setTransferTimeout(silenceMs);
        auto sink = std::make_shared<qv::MemorySink>(1024 * 1024);
        const auto result = fetchInto(network, request, sink, deadlineMs);
        QVERIFY2(result, "the fetch never ended");
        QCOMPARE(result->error, error);
        if (error.isEmpty()) {
            QVERIFY(result->ok());
            QCOMPARE(sink->takeBody(), steady);
        } else {
            QCOMPARE(int(result->failure), int(F::Transport));
            QCOMPARE(result->networkError, QNetworkReply::TimeoutError);
            QVERIFY(sink->takeBody().isEmpty());
        }
        QTRY_COMPARE(network.findChildren<QNetworkReply *>().size(), 0);
    }

    // The deadline measures the other side. A request Qt never gets on the
    // wire (the host's backlog is full, so its connection is never accepted)
    // still ends at its deadline, counted from the hand-over; one that our
    // own busy thread kept from the wire has its deadline counted again from
    // when Qt sent it, so a good answer within the deadline is taken.
    void deadlineOfARequestNeverSent()
    {
        QTcpServer full;
        full.setListenBacklogSize(0);
        QVERIFY(full.listen(QHostAddress::LocalHost));
        full.pauseAccepting();
        // What the kernel's queue takes without an accept; the rest wait for good.
        QList<std::shared_ptr<QTcpSocket>> fillers;
        for (int i = 0; i < 3; ++i) {
            fillers << std::make_shared<QTcpSocket>();
            fillers.last()->connectToHost(QHostAddress::LocalHost, full.serverPort());
        }
        QTRY_VERIFY(fillers.first()->state() == QAbstractSocket::ConnectedState);

        QNetworkAccessManager network;
        auto *fetch = new qv::HttpFetch(&network, QNetworkRequest(QUrl(
            QStringLiteral("http://127.0.0.1:%1/never").arg(full.serverPort()))));
        fetch->setSink(std::make_shared<qv::MemorySink>(kCap));
        fetch->setDeadline(500);
        bool sent = false;
        std::optional<qv::HttpResult> result;
        fetch->start([&](const qv::HttpResult &r) { result = r; });
        connect(network.findChild<QNetworkReply *>(), &QNetworkReply::requestSent, this, [&] { sent = true; });
        // Well before the 30 s stall window.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
        QCOMPARE(result->error, QStringLiteral("timed out: no whole answer within 0.5 s"));
        QCOMPARE(result->networkError, QNetworkReply::TimeoutError);
        QVERIFY(!sent);
    }
    void deadlineCountsFromTheWire()
    {
        // The answer comes 1.4 s after the request: within the deadline of 2 s
        // from the wire, not from the hand-over 1.2 s before.
        m_server.trickles["/late"] = {answer(pattern(kListed), kListed), 0, 2 * kListed, 1400};
        m_server.asked.clear();
        QNetworkAccessManager network;
        auto *fetch = new qv::HttpFetch(&network, QNetworkRequest(QUrl(m_server.base() + "/late")));
        auto sink = std::make_shared<qv::MemorySink>(kCap);
        fetch->setSink(sink);
        fetch->setDeadline(2000);
        std::optional<qv::HttpResult> result;
        fetch->start([&](const qv::HttpResult &r) { result = r; });
        // Busy, yet not more than half late for the deadline: Qt sends nothing meanwhile.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 1200) {
        }
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QVERIFY2(result->ok(), qPrintable(result->error));
        QCOMPARE(sink->takeBody(), pattern(kListed));
    }

    // Qt sends six requests to a host at once; the ones behind wait unsent,
    // and their stall window and deadline start only once they are sent.
    void waitingRequestsAreNotTimedOut()
    {
        ShortStallWindow window(300);
        // Each slow answer holds its connection about a second, steadily enough for the stall rule.
        const QByteArray slow = pattern(48 * 1024);
        QStringList paths;
        for (int i = 0; i < 8; ++i) {
            paths << "/slow-" + QString::number(i);
            m_server.trickles[paths.last()] = {answer(slow, int(slow.size())), 100, 2048, 50};
        }
        paths << QStringLiteral("/good");
        m_server.asked.clear();

        QNetworkAccessManager network;
        QList<std::shared_ptr<qv::MemorySink>> sinks;
        QList<std::optional<qv::HttpResult>> results(paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            auto *fetch = new qv::HttpFetch(&network, QNetworkRequest(QUrl(m_server.base() + paths[i])));
            sinks << std::make_shared<qv::MemorySink>(1024 * 1024);
            fetch->setSink(sinks.last());
            fetch->setDeadline(500 + (i < 8 ? 5000 : 0));
            fetch->start([&results, i](const qv::HttpResult &r) { results[i] = r; });
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(results.begin(), results.end(), [](const auto &r) { return r.has_value(); }),
                                 15000);
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY2(results[i]->ok(), qPrintable(paths[i] + ": " + results[i]->error));
        QCOMPARE(sinks.last()->takeBody(), pattern(kListed));
        QCOMPARE(sinks.first()->takeBody(), slow);
        // Only six were ever on the wire at once: the good one went after a slow one.
        QVERIFY(m_server.asked.indexOf("/good") >= 6);
    }

    // A body that inflates about 38 times over is handed on a few slices per
    // turn of the event loop, never all that arrived at once: a probe that
    // posts itself runs once a turn and counts what came in between.
    void bigCompressedBodyIsHandedOnInTurns()
    {
        const QByteArray body = testsupport::repetitiveBytes(48 * 1024 * 1024);
        const QByteArray gzip = testsupport::gzipMember(body);
        QVERIFY(gzip.size() * 30 < body.size());
        m_server.answers["/big-gzip"] = answer(gzip, int(gzip.size()), 200, "Content-Encoding: gzip\r\n");
        QTemporaryDir dir;
        const QString target = dir.filePath("update.exe");

        struct Counted : qv::HttpCheck
        {
            qint64 sinceTurn = 0;
            QString onChunk(QByteArrayView bytes, qint64) override
            {
                sinceTurn += bytes.size();
                return {};
            }
        };
        auto counted = std::make_shared<Counted>();
        qint64 mostInATurn = 0;
        bool probing = true;
        QObject context;
        std::function<void()> probe = [&] {
            mostInATurn = std::max(mostInATurn, counted->sinceTurn);
            counted->sinceTurn = 0;
            if (probing)
                QMetaObject::invokeMethod(&context, probe, Qt::QueuedConnection);
        };
        QNetworkAccessManager network;
        auto *fetch = new qv::HttpFetch(&network, QNetworkRequest(QUrl(m_server.base() + "/big-gzip")));
        fetch->addCheck(counted);
        fetch->setSink(std::make_shared<qv::FileSink>(target + ".part", target, QStringLiteral("update.exe"),
                                                      &file_replace::replaceFile));
        std::optional<qv::HttpResult> result;
        QEventLoop loop;
        fetch->start([&](const qv::HttpResult &r) {
            result = r;
            loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        probe();
        loop.exec();
        probing = false;
        probe();
        QVERIFY2(result && result->ok(), result ? qPrintable(result->error) : "no end");
        QCOMPARE(QFileInfo(target).size(), body.size());
        QVERIFY2(mostInATurn <= 3 * 1024 * 1024, qPrintable(QString::number(mostInATurn)));
    }

    // A manager deleted while fetches hold or wait for its host's connections
    // takes them all along: none is sent on the gone manager, none is left behind.
    void managerGoneWhileFetchesWait()
    {
        m_server.silent = {QStringLiteral("/silent")};
        m_server.asked.clear();
        auto *network = new QNetworkAccessManager;
        QList<QPointer<qv::HttpFetch>> fetches;
        for (int i = 0; i < 9; ++i) {
            auto *fetch = new qv::HttpFetch(network, QNetworkRequest(QUrl(m_server.base() + "/silent")));
            fetch->setSink(std::make_shared<qv::MemorySink>(1024));
            fetch->start([](const qv::HttpResult &) {});
            fetches << fetch;
        }
        QTRY_COMPARE(m_server.asked.size(), 6);
        delete network;
        QTRY_VERIFY(std::all_of(fetches.begin(), fetches.end(), [](const auto &fetch) { return fetch.isNull(); }));
    }

    // No fetch goes on from https to http, even when its checks would let it.
    void httpsRedirectToHttpIsRefused()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QTemporaryDir dir;
        const QString keyFile = dir.filePath("key.pem");
        const QString certFile = dir.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                  "-keyout", keyFile, "-out", certFile, "-days", "2", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            QSKIP("the openssl tool is needed to make the test server's certificate");
        QFile keyText(keyFile);
        QVERIFY(keyText.open(QIODevice::ReadOnly));
        const QSslKey key(&keyText, QSsl::Ec);
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile);
        QVERIFY(!key.isNull() && certs.size() == 1);

        RawServer<QSslServer> secure;
        QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
        serverTls.setLocalCertificate(certs.first());
        serverTls.setPrivateKey(key);
        secure.setSslConfiguration(serverTls);
        QVERIFY(secure.listen(QHostAddress::LocalHost));
        const QByteArray down = (m_server.base() + "/good").toLatin1();
        secure.answers["/same"] = answer({}, 0, 302, "Location: /ok\r\n");
        secure.answers["/ok"] = answer("fine", 4);
        secure.answers["/down"] = answer({}, 0, 302, "Location: " + down + "\r\n");
        m_server.asked.clear();

        QNetworkAccessManager network;
        QSslConfiguration clientTls = QSslConfiguration::defaultConfiguration();
        clientTls.setCaCertificates(certs);
        auto fetchFrom = [&](const QString &path) {
            auto *fetch = new qv::HttpFetch(&network, [&] {
                QNetworkRequest request(QUrl(secure.base("https") + path));
                request.setSslConfiguration(clientTls);
                return request;
            }());
            auto sink = std::make_shared<qv::MemorySink>(kCap);
            fetch->setSink(sink);
            std::optional<qv::HttpResult> result;
            fetch->start([&](const qv::HttpResult &r) { result = r; });
            if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
                result.reset();
            return std::make_pair(result, sink->takeBody());
        };
        // The server is reached and its own redirects are followed.
        const auto [same, body] = fetchFrom("/same");
        QVERIFY(same);
        QVERIFY2(same->ok(), qPrintable(same->error));
        QCOMPARE(body, QByteArray("fine"));

        const auto [refused, nothing] = fetchFrom("/down");
        QVERIFY(refused);
        QCOMPARE(int(refused->failure), int(F::Refused));
        QCOMPARE(refused->error, "refused a redirect to a less safe address: " + QString::fromLatin1(down));
        QVERIFY(nothing.isEmpty());
        QVERIFY(m_server.asked.isEmpty());
    }

private:
    PlainServer m_server;
    PlainServer m_other;
};

QTEST_GUILESS_MAIN(TestHttpFetch)
#include "test_http_fetch.moc"
