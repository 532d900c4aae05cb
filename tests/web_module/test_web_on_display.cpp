// On a real display a start loads no OpenGL, and a web view still shows when a
// page first asks for one: the shared GL context the web engine needs is made
// when its module is loaded, not at start-up.
#include "launcher/quorvin/web_content.h"
#include "tests/support/fake_backend.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <QtTest>

namespace {
// The OpenGL implementation's libraries mapped into this process (Qt Gui
// links only the small dispatch libraries; the driver and its compiler are
// what a GL context brings).
QStringList mappedGlLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
        const bool driver = file.startsWith("libGLX_") || file.startsWith("libEGL_") || file.contains("_dri.so")
                            || file.startsWith("libLLVM") || file.contains("glx-integration");
        if (driver && !found.contains(QString::fromUtf8(file)))
            found.append(QString::fromUtf8(file));
    }
    return found;
}
} // namespace

class TestWebOnDisplay : public QObject
{
    Q_OBJECT

private slots:
    void startLoadsNoGlAndAWebViewStillShows()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QWidget window;
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(mappedGlLibraries().isEmpty(), qPrintable(mappedGlLibraries().join(u' ')));

        QVWebContentFactory *factory = web_content::factory();
        QVERIFY(factory);
        testsupport::FakeBackend server;
        QVERIFY(server.start());
        server.setReply("/clip", testsupport::FakeReply::text("<html><body>clip</body></html>"));
        QVVideoPlayerParams params;
        params.videoUrl = server.baseUrl() + QStringLiteral("/clip");
        QVVideoPlayer *player = factory->createVideoPlayer(params, &window);
        bool loaded = false;
        player->onPageLoaded([&](bool ok) { loaded = ok; });
        player->widget()->resize(320, 240);
        player->widget()->show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 30000);
    }
};

QTEST_MAIN(TestWebOnDisplay)
#include "test_web_on_display.moc"
