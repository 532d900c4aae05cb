// The video player's word on a load, which pages use to show or hide it: a
// bare video file the engine plays is shown, though the engine calls its
// load failed; an address that gives no video is not.
#include "launcher/custom_code/widgets/second_player.h"
#include "launcher/quorvin/safe_web_page.h"
#include "tests/support/file_server.h"

#include <QFile>
#include <QTcpServer>
#include <QtTest>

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
                         "<!doctype html><html><body><video src=\"bg.webm\" muted></video></body></html>");
        m_server.setContentType(QStringLiteral("/page.html"), "text/html");
        // A port nothing listens on: the engine's error page.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_refused = QStringLiteral("http://127.0.0.1:%1/bg.webm").arg(closed.serverPort());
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
            QVariant loops;
            player.page()->runJavaScript(QStringLiteral("document.querySelector('video').loop"),
                                         [&](const QVariant &v) { loops = v; });
            QTRY_VERIFY_WITH_TIMEOUT(loops.isValid(), 10000);
            QVERIFY(loops.toBool());
        }
    }

private:
    testsupport::FileServer m_server;
    QString m_refused;
};

QTEST_MAIN(TestVideoPlayer)
#include "test_video_player.moc"
