// On a real display a start loads no OpenGL, and a web view still shows when a
// page first asks for one: the shared GL context the web engine needs is made
// when its module is loaded, not at start-up. The window a first web view
// goes into keeps its native surface (a new one is blank until repainted).
#include "knowledge_base_oijrvm/quorvin/web_content.h"
#include "launcher/quorvin/web_content.h"
#include "tests/support/fake_backend.h"
#include "tests/support/window_surface.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <QWindow>
#include <QtTest>

using testsupport::shareOnScreen;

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

    // Each row in a window that has had no web view: the launcher's view,
    // its video player (made apart, then put into the window), the
    // knowledge base's page and its fixed-size view.
    void firstWebViewKeepsTheWindowsSurface_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("launcher view") << QStringLiteral("view");
        QTest::newRow("video player") << QStringLiteral("player");
        QTest::newRow("knowledge page") << QStringLiteral("knowledge");
        QTest::newRow("knowledge fixed view") << QStringLiteral("fixed");
    }
    void firstWebViewKeepsTheWindowsSurface()
    {
        QFETCH(QString, kind);
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: #202020"));
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const WId before = window.winId();
        testsupport::SurfaceLossCounter losses;
        window.windowHandle()->installEventFilter(&losses);

        const QByteArray html = "<html><body style='background:#39d2c0'>page</body></html>";
        testsupport::FakeBackend server;
        QVERIFY(server.start());
        server.setReply("/page", testsupport::FakeReply::text(html));
        QWidget *view = nullptr;
        bool loaded = false;
        if (kind == QLatin1String("knowledge") || kind == QLatin1String("fixed")) {
            knowledge_base_oijrvm::KnowledgeWebFactory *factory = knowledge_base_oijrvm::webFactory();
            QVERIFY(factory);
            view = kind == QLatin1String("fixed") ? factory->createFixedView(QString::fromUtf8(html), 320, 240, &window)
                                                  : factory->createContentView(QString::fromUtf8(html), {}, &window);
        } else {
            QVWebContentFactory *factory = web_content::factory();
            QVERIFY(factory);
            if (kind == QLatin1String("player")) {
                QVVideoPlayerParams params;
                params.videoUrl = server.baseUrl() + QStringLiteral("/page");
                QVVideoPlayer *player = factory->createVideoPlayer(params, &window);
                player->onPageLoaded([&](bool ok) { loaded = ok; });
                view = player->widget();
            } else {
                view = factory->createWebView({QString::fromUtf8(html), 320, 240, /*html=*/true}, &window);
            }
        }
        if (kind != QLatin1String("player") && kind != QLatin1String("fixed"))
            connect(view, SIGNAL(loadFinished(bool)), this, SLOT(noteLoaded(bool)));
        m_loaded = false;
        view->setGeometry(20, 20, 320, 240);
        view->show();
        // The fixed view tells no load: its page on the screen is its end.
        if (kind == QLatin1String("fixed"))
            QTRY_VERIFY_WITH_TIMEOUT(shareOnScreen(view, QColor(0x39, 0xd2, 0xc0)) > 0.5, 30000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(loaded || m_loaded, 30000);
        QCOMPARE(losses.lost, 0);
        QCOMPARE(window.winId(), before);
        // The page's colour on the screen: the view paints in the window it was put in.
        QTRY_VERIFY_WITH_TIMEOUT(shareOnScreen(view, QColor(0x39, 0xd2, 0xc0)) > 0.5, 20000);
    }

private:
    Q_SLOT void noteLoaded(bool ok) { m_loaded = m_loaded || ok; }
    bool m_loaded = false;
};

QTEST_MAIN(TestWebOnDisplay)
#include "test_web_on_display.moc"
