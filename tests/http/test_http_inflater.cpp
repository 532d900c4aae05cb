// The inflater alone, on bodies made with zlib here: gzip of one member and
// of several back to back, each member checked by its trailer; what is cut,
// broken or follows the last member fails with its reason, whole and at every
// split; the bomb bound counts all members together; and a body fed with a
// small step comes out whole; a zlib that stops moving fails the body by name.
#include "qv_commons/http_inflater.h"
#include "tests/support/compressed_body.h"

#include <QtTest>

#include <limits>

namespace {

using testsupport::gzipMember;
using testsupport::Wrapper;

QByteArray text(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = "abcdefghij"[(i * 7 + seed + i / 13) % 10];
    return bytes;
}

// Flips a byte counted from the end.
QByteArray flippedFromEnd(QByteArray bytes, int fromEnd)
{
    bytes[bytes.size() - fromEnd] = char(bytes[bytes.size() - fromEnd] ^ 1);
    return bytes;
}

struct Inflated
{
    QByteArray out;
    QString error;
    // The most one feed handed on.
    qint64 mostInOneFeed = 0;
};

// Feeds the pieces in turn, each until the inflater took it all, then asks
// whether the body was whole.
Inflated inflateAll(const QByteArray &encoding, bool fromCache, const QList<QByteArray> &pieces,
                    qint64 most = std::numeric_limits<qint64>::max())
{
    qv::HttpInflater inflater(encoding, fromCache);
    Inflated run;
    qint64 thisFeed = 0;
    const auto out = [&](QByteArrayView bytes) {
        run.out += bytes;
        thisFeed += bytes.size();
        return true;
    };
    for (const QByteArray &piece : pieces) {
        QByteArrayView rest(piece);
        while (!rest.isEmpty()) {
            thisFeed = 0;
            const qv::HttpInflater::Fed fed = inflater.feed(rest, out, most);
            run.mostInOneFeed = std::max(run.mostInOneFeed, thisFeed);
            if (!fed.error.isEmpty()) {
                run.error = fed.error;
                return run;
            }
            if (fed.used == 0 && thisFeed == 0) {
                run.error = QStringLiteral("no progress");
                return run;
            }
            rest = rest.sliced(fed.used);
        }
    }
    run.error = inflater.finish();
    return run;
}

// A zlib that inflates as it should for its first `s_goodCalls` calls, then
// moves nothing and answers `s_answer`. Past 50 such calls it gives up, so a
// feed that would spin for good ends with another text.
struct StalledZlib
{
    static inline int s_goodCalls = 0;
    static inline int s_answer = Z_OK;
    static inline int s_calls = 0;
    static int step(z_streamp stream, int flush)
    {
        ++s_calls;
        if (s_calls <= s_goodCalls)
            return inflate(stream, flush);
        return s_calls < s_goodCalls + 50 ? s_answer : Z_DATA_ERROR;
    }
};

} // namespace

class TestHttpInflater : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("inflated");
        QTest::addColumn<QString>("error");
        // Whether it is also fed cut at every byte.
        QTest::addColumn<bool>("splits");
        const QByteArray a = text(700, 1);
        const QByteArray b = text(300, 5);
        const QByteArray two = gzipMember(a) + gzipMember(b);
        const QString after = QStringLiteral("bytes follow the end of its gzip stream");
        const QString cut = QStringLiteral("the gzip stream is cut short");
        QTest::newRow("one member") << QByteArray("gzip") << false << gzipMember(a) << a << "" << true;
        QTest::newRow("two members") << QByteArray("gzip") << false << two << a + b << "" << true;
        QTest::newRow("three members, x-gzip") << QByteArray("x-gzip") << false << two + gzipMember(a) << a + b + a << "" << true;
        QTest::newRow("an empty member last") << QByteArray("gzip") << false << gzipMember(a) + gzipMember({}) << a << "" << true;
        QTest::newRow("an empty member first") << QByteArray("gzip") << false << gzipMember({}) + gzipMember(b) << b << "" << true;
        QTest::newRow("only an empty member") << QByteArray("gzip") << false << gzipMember({}) << QByteArray() << "" << true;
        QTest::newRow("nothing at all") << QByteArray("gzip") << false << QByteArray() << QByteArray() << "" << true;
        QTest::newRow("junk after the last member") << QByteArray("gzip") << false << two + "junk" << a + b << after << true;
        QTest::newRow("one byte after the last member") << QByteArray("gzip") << false << two + "\n" << a + b << after << true;
        QTest::newRow("zeros after the last member")
            << QByteArray("gzip") << false << two + QByteArray(8, '\0') << a + b << after << true;
        QTest::newRow("second member cut short") << QByteArray("gzip") << false << two.chopped(5) << QByteArray() << cut << true;
        QTest::newRow("second member's first byte only")
            << QByteArray("gzip") << false << gzipMember(a) + gzipMember(b).left(1) << a << cut << true;
        QTest::newRow("first member without its trailer")
            << QByteArray("gzip") << false << gzipMember(a).chopped(8) << QByteArray() << cut << true;
        QTest::newRow("bad CRC in the second member")
            << QByteArray("gzip") << false << gzipMember(a) + flippedFromEnd(gzipMember(b), 8) << QByteArray()
            << "gzip: incorrect data check" << true;
        QTest::newRow("bad length in the second member")
            << QByteArray("gzip") << false << gzipMember(a) + flippedFromEnd(gzipMember(b), 4) << QByteArray()
            << "gzip: incorrect length check" << true;
        QTest::newRow("bad CRC in the first member")
            << QByteArray("gzip") << false << flippedFromEnd(gzipMember(a), 8) + gzipMember(b) << QByteArray()
            << "gzip: incorrect data check" << true;
        QTest::newRow("second member of an unknown method")
            << QByteArray("gzip") << false << gzipMember(a) + QByteArray("\x1f\x8b\x09\x00\x00\x00\x00\x00\x00\x03", 10)
            << QByteArray() << "gzip: unknown compression method" << true;
        QTest::newRow("deflate") << QByteArray("deflate") << false << testsupport::deflated(a, Wrapper::Zlib) << a << "" << true;
        // Told from a zlib stream by its first two bytes, which come together.
        QTest::newRow("bare deflate") << QByteArray("deflate") << false << testsupport::deflated(a, Wrapper::Bare) << a << "" << false;
        QTest::newRow("deflate, then another stream")
            << QByteArray("deflate") << false << testsupport::deflated(a, Wrapper::Zlib) + testsupport::deflated(b, Wrapper::Zlib) << QByteArray()
            << "bytes follow the end of its deflate stream" << true;
        QTest::newRow("deflate cut short") << QByteArray("deflate") << false << testsupport::deflated(a, Wrapper::Zlib).chopped(4)
                                           << QByteArray() << "the deflate stream is cut short" << true;
        QTest::newRow("plain body from an old cache") << QByteArray("gzip") << true << a << a << "" << true;
        QTest::newRow("gzip body from the cache") << QByteArray("gzip") << true << two << a + b << "" << true;
    }
    // Each body whole, cut in two at every byte, and a byte at a time: the
    // same bytes and the same verdict.
    void bodies()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, fromCache);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, inflated);
        QFETCH(QString, error);
        QFETCH(bool, splits);
        const auto verify = [&](const Inflated &run, const QByteArray &how) {
            QVERIFY2(run.error == error, qPrintable(how + ": " + run.error));
            if (error.isEmpty())
                QCOMPARE(run.out, inflated);
            else
                QVERIFY2(inflated.startsWith(run.out) || run.out.startsWith(inflated), how);
        };
        verify(inflateAll(encoding, fromCache, {body}), "whole");
        if (!splits)
            return;
        for (qsizetype at = 1; at < body.size(); ++at) {
            verify(inflateAll(encoding, fromCache, {body.left(at), body.sliced(at)}), "split at " + QByteArray::number(at));
            if (QTest::currentTestFailed())
                return;
        }
        QList<QByteArray> bytes;
        for (char c : body)
            bytes.append(QByteArray(1, c));
        verify(inflateAll(encoding, fromCache, bytes), "a byte at a time");
    }

    // Each member alone stays under the bomb threshold; together they pass it.
    void bombBoundCountsAllMembers()
    {
        const QByteArray zeros(8 * 1024 * 1024, '\0');
        const QByteArray one = gzipMember(zeros);
        QVERIFY(zeros.size() < qv::HttpInflater::kBombThreshold);
        QCOMPARE(inflateAll("gzip", false, {one}).error, QString());
        const Inflated run = inflateAll("gzip", false, {one + one + one});
        QCOMPARE(run.error, QStringLiteral("it inflates to more than 40 times its size"));
        QVERIFY(run.out.size() <= 2 * zeros.size() + 256 * 1024);
    }

    // zlib that stops taking input and gives no output, whether it says it
    // goes on or that its stream ended, is asked once more at most.
    void zlibWithoutProgressFails_data()
    {
        QTest::addColumn<int>("goodCalls");
        QTest::addColumn<int>("answer");
        QTest::newRow("at the start, still going") << 0 << Z_OK;
        QTest::newRow("after the first slice, still going") << 1 << Z_OK;
        QTest::newRow("at the start, saying it ended") << 0 << Z_STREAM_END;
        QTest::newRow("after the first slice, saying it ended") << 1 << Z_STREAM_END;
    }
    void zlibWithoutProgressFails()
    {
        QFETCH(int, goodCalls);
        QFETCH(int, answer);
        StalledZlib::s_goodCalls = goodCalls;
        StalledZlib::s_answer = answer;
        StalledZlib::s_calls = 0;
        // Inflates to several slices of output, so zlib is asked more than once.
        const QByteArray body = gzipMember(text(1024 * 1024, 2));
        qv::HttpInflater inflater("gzip", false, &StalledZlib::step);
        QByteArray out;
        const qv::HttpInflater::Fed fed = inflater.feed(body, [&](QByteArrayView bytes) {
            out += bytes;
            return true;
        });
        QCOMPARE(fed.error, QStringLiteral("gzip: no progress"));
        QCOMPARE(StalledZlib::s_calls, goodCalls + 1);
        QVERIFY(fed.used < body.size());
        QCOMPARE(out.size(), goodCalls * 256 * 1024);
    }

    // Fed with a small step, a body that inflates many times over comes out
    // whole in pieces no bigger than one slice of output.
    void smallStepsGiveTheWholeBody()
    {
        const QByteArray body = text(3 * 1024 * 1024, 3);
        const QByteArray two = gzipMember(body) + gzipMember(body.left(1000));
        const Inflated run = inflateAll("gzip", false, {two}, 1);
        QCOMPARE(run.error, QString());
        QCOMPARE(run.out, body + body.left(1000));
        QVERIFY2(run.mostInOneFeed <= 256 * 1024, QByteArray::number(run.mostInOneFeed));
    }
};

QTEST_GUILESS_MAIN(TestHttpInflater)
#include "test_http_inflater.moc"
