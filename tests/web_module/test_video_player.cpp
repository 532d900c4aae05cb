// The video player's word on a load, which pages use to show or hide it: a
// bare video file the engine plays is shown, though the engine calls its
// load failed; an address that gives no video is not. And the module's
// warm-up starts the engine before any view asks for it.
#include "launcher/custom_code/widgets/second_player.h"
#include "launcher/custom_code/widgets/web_module.h"
#include "launcher/quorvin/safe_web_page.h"
#include "tests/support/file_server.h"
#include "tests/support/page_script.h"

#include <QFile>
#include <QDir>
#include <QTcpServer>
#include <QtTest>

#include <unistd.h>

namespace {
// The engine's helper processes started by this one.
int engineHelpers()
{
    int helpers = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QByteArray name = text.mid(text.indexOf('(') + 1, text.lastIndexOf(')') - text.indexOf('(') - 1);
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (name.startsWith("QtWebEngine") && fields.size() > 1 && fields[1].toInt() == ::getpid())
            ++helpers;
    }
    return helpers;
}
} // namespace

class TestVideoPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFile video(QStringLiteral(QV_TEST_DATA_DIR "/data/tiny.webm"));
        QVERIFY(video.open(QIODevice::ReadOnly));
        const QByteArray bytes = video.readAll();
        QVERIFY(m_server.start());
        m_server.setBody(QStringLiteral("/bg.webm"), bytes);
        m_server.setContentType(QStringLiteral("/bg.webm"), "video/webm");
        m_server.setBody(QStringLiteral("/page.html"),
                         "<!doctype html><html><body style=\"margin:0\"><video src=\"bg.webm\" muted "
                         "style=\"display:block;width:100vw;height:100vh\"></video></body></html>");
        m_server.setContentType(QStringLiteral("/page.html"), "text/html");
        // A port nothing listens on: the engine's error page.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_refused = QStringLiteral("http://127.0.0.1:%1/bg.webm").arg(closed.serverPort());
    }

    // First of this process: no view has started the engine yet.
    void warmUpStartsTheEngine()
    {
        QCOMPARE(engineHelpers(), 0);
        LauncherWebModule module;
        module.warmUp();
        QTRY_VERIFY_WITH_TIMEOUT(engineHelpers() > 0, 30000);
    }

    void pageLoadedSaysWhetherTheVideoShows_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shown");
        QTest::newRow("bare video file") << m_server.baseUrl() + QStringLiteral("/bg.webm") << true;
        QTest::newRow("page holding the video") << m_server.baseUrl() + QStringLiteral("/page.html") << true;
        QTest::newRow("refused connection") << m_refused << false;
    }

    void pageLoadedSaysWhetherTheVideoShows()
    {
        QFETCH(QString, address);
        QFETCH(bool, shown);
        QWidget host;
        host.resize(320, 200);
        SecondPlayer player({address, Qt::black, Qt::black, 0, true}, &host);
        QWidget *widget = &player;
        QList<bool> outcomes;
        // What the starting page does with the outcome.
        player.onPageLoaded([&](bool ok) {
            outcomes << ok;
            widget->setVisible(ok);
        });
        host.show();
        QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 30000);
        QCOMPARE(outcomes.first(), shown);
        QCOMPARE(player.isVisible(), shown);
        if (shown) {
            // Its scripts ran on it: the video loops.
            QVERIFY(testsupport::evaluate(player.page(), QStringLiteral("document.querySelector('video').loop"))
                        .toBool());
        }
    }

    // The blur is drawn small and shown large, over the video's box and a
    // little beyond it; the picture is the video's, not a black box.
    void blurDrawsTheVideoOnACanvas()
    {
        SecondPlayer::Params params{m_server.baseUrl() + QStringLiteral("/page.html"), Qt::black, Qt::black, 0, true};
        params.blurSigma = 10;
        SecondPlayer player(params);
        QSignalSpy loaded(&player, &SecondPlayer::pageLoaded);
        player.resize(320, 200);
        player.show();
        QVERIFY(loaded.wait(30000));
        const QString probe = QStringLiteral(
            "(function () { var c = document.querySelector('canvas'); if (!c) return 'no canvas';"
            " var r = c.getBoundingClientRect(), d = c.getContext('2d').getImageData(c.width / 2 | 0,"
            " c.height / 2 | 0, 1, 1).data;"
            " return c.width + 'x' + c.height + ' shown ' + Math.round(r.width) + 'x' + Math.round(r.height)"
            " + (d[0] + d[1] + d[2] > 0 ? ' drawn' : ' black'); })()");
        // 320x200 grown by 5 %, a quarter of it in pixels.
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::evaluate(player.page(), probe).toString(),
                                  QStringLiteral("84x53 shown 336x210 drawn"), 10000);
    }

private:
    testsupport::FileServer m_server;
    QString m_refused;
};

QTEST_MAIN(TestVideoPlayer)
#include "test_video_player.moc"
