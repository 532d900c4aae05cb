// The GPU path of the web views: the choice at start, from the PC's render
// nodes (a folder of files stands for /dev/dri; as root a real character
// device too), the OpenGL renderer that loads and the operator's word, and,
// with the GPU forced on Xvfb's software OpenGL, a first web view in a
// window made ready for it keeps the window's native surface and shows its
// page.
#include "launcher/app/my_app.h"
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/dialogs/game_info_dialog/show_game_info_dialog.h"
#include "launcher/quorvin/web_content.h"
#include "qv_commons/gpu_presence.h"
#include "qv_commons/web_graphics.h"
#include "tests/support/fake_backend.h"
#include "tests/support/screen_area_watch.h"
#include "tests/support/window_surface.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<bool>)

class TestWebGpu : public QObject
{
    Q_OBJECT

private slots:
    // `nodes`: each an entry of the device folder: "name" an openable file,
    // "name:locked" one this user may not open, "name:gone" a link to a
    // device that is no more, "name:device" a character device (as
    // /dev/null's, which opens for anyone), made with mknod by root.
    void choice_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<std::optional<bool>>("forced");
        QTest::addColumn<bool>("gpu");
        const std::optional<bool> unforced, on = true, off = false;
        QTest::newRow("no device folder") << QStringList{"(none)"} << unforced << false;
        QTest::newRow("a render node") << QStringList{"card0", "renderD128"} << unforced << true;
        QTest::newRow("a display node only") << QStringList{"card0"} << unforced << false;
        QTest::newRow("a render node not ours to open") << QStringList{"renderD128:locked"} << unforced << false;
        QTest::newRow("a render node whose device is gone") << QStringList{"renderD128:gone"} << unforced << false;
        QTest::newRow("a second node that opens") << QStringList{"renderD128:gone", "renderD129"} << unforced << true;
        QTest::newRow("a character device (root)") << QStringList{"card0", "renderD128:device"} << unforced << true;
        QTest::newRow("a render node, forced off") << QStringList{"renderD128"} << off << false;
        QTest::newRow("none, forced on") << QStringList{"card0"} << on << true;
    }
    void choice()
    {
        QFETCH(QStringList, nodes);
        QFETCH(std::optional<bool>, forced);
        QFETCH(bool, gpu);
        QTemporaryDir root;
        const QString devices = root.filePath(QStringLiteral("dri"));
        if (nodes != QStringList{"(none)"}) {
            QVERIFY(QDir().mkpath(devices));
            for (const QString &node : nodes) {
                const QString name = node.section(u':', 0, 0), kind = node.section(u':', 1);
                const QString path = QDir(devices).filePath(name);
                if (kind == QLatin1String("gone")) {
                    QVERIFY(QFile::link(root.filePath(QStringLiteral("removed")), path));
                    continue;
                }
                if (kind == QLatin1String("device")) {
                    if (::geteuid() != 0)
                        QSKIP("only root makes a device node");
                    struct stat null {};
                    QVERIFY(::stat("/dev/null", &null) == 0);
                    QVERIFY2(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, null.st_rdev) == 0,
                             std::strerror(errno));
                    continue;
                }
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                if (kind == QLatin1String("locked")) {
                    if (::geteuid() == 0)
                        QSKIP("root opens a file whatever its mode");
                    QVERIFY(file.setPermissions({}));
                }
            }
        }
        const qv::WebGraphics chosen = qv::chooseWebGraphics(forced, qv::hasOpenableRenderNode(devices));
        QCOMPARE(chosen == qv::WebGraphics::Gpu, gpu);
    }

    // `renderer` as GL_RENDERER names it; the adapter as pcHasGpu found it.
    void softwareRendererIsNoGpu_data()
    {
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("gpu");
        QTest::newRow("Mesa's llvmpipe") << true << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << false;
        QTest::newRow("Mesa's softpipe") << true << QStringLiteral("softpipe") << false;
        QTest::newRow("Mesa's swrast") << true << QStringLiteral("Software Rasterizer (swrast)") << false;
        QTest::newRow("Windows' own") << true << QStringLiteral("Microsoft Basic Render Driver") << false;
        QTest::newRow("Windows' GDI") << true << QStringLiteral("GDI Generic") << false;
        QTest::newRow("SwiftShader") << true << QStringLiteral("Google SwiftShader") << false;
        QTest::newRow("no context made") << true << QString() << false;
        QTest::newRow("AMD") << true << QStringLiteral("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)")
                             << true;
        QTest::newRow("Intel") << true << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << true;
        QTest::newRow("NVIDIA") << true << QStringLiteral("NVIDIA GeForce GTX 1060/PCIe/SSE2") << true;
        QTest::newRow("no adapter") << false << QStringLiteral("NVIDIA GeForce GTX 1060/PCIe/SSE2") << false;
    }
    void softwareRendererIsNoGpu()
    {
        QFETCH(bool, adapter);
        QFETCH(QString, renderer);
        QFETCH(bool, gpu);
        int asked = 0;
        QCOMPARE(qv::gpuDrawsHere(adapter, [&] { ++asked; return renderer; }), gpu);
        // Where there is no adapter, no OpenGL is loaded to ask.
        QCOMPARE(asked, adapter ? 1 : 0);
    }

    // Xvfb's OpenGL is Mesa's software one: read from the context that
    // loads, it is no GPU.
    void xvfbsOpenGLIsNoGpu()
    {
        const QString renderer = qv::sharedContextRenderer();
        QVERIFY2(renderer.contains(QLatin1String("llvmpipe")) || renderer.contains(QLatin1String("softpipe")),
                 qPrintable(renderer));
        QVERIFY(!qv::gpuDrawsHere(true, qv::sharedContextRenderer));
    }

    // The launcher's window is made ready by itself.
    void launcherWindowDrawsThroughOpenGLFromItsFirstShow()
    {
        qv::useWebGraphics(qv::WebGraphics::Gpu);
        MyApp window;
        window.setQuitOnClose(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowHandle()->surfaceType(), QSurface::OpenGLSurface);
    }

    // The launcher's view, and its video player, made apart and put into
    // the window afterwards; each also the first view of a process of its
    // own (the scene graph is chosen once a process).
    void firstWebViewOnTheGpuKeepsTheWindowsSurface_data()
    {
        QTest::addColumn<bool>("player");
        QTest::newRow("launcher view") << false;
        QTest::newRow("video player") << true;
    }
    void firstWebViewOnTheGpuKeepsTheWindowsSurface()
    {
        QFETCH(bool, player);
        qv::useWebGraphics(qv::WebGraphics::Gpu);
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: #202020"));
        window.resize(640, 480);
        qv::prepareWindowForWebViews(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowHandle()->surfaceType(), QSurface::OpenGLSurface);
        const WId before = window.winId();
        testsupport::SurfaceLossCounter losses;
        window.windowHandle()->installEventFilter(&losses);

        const QByteArray html = "<html><body style='background:#39d2c0'>page</body></html>";
        testsupport::FakeBackend server;
        QVERIFY(server.start());
        server.setReply("/page", testsupport::FakeReply::text(html));
        QVWebContentFactory *factory = web_content::factory();
        QVERIFY(factory);
        QWidget *view = nullptr;
        bool loaded = false;
        if (player) {
            QVVideoPlayerParams params;
            params.videoUrl = server.baseUrl() + QStringLiteral("/page");
            QVVideoPlayer *made = factory->createVideoPlayer(params, &window);
            made->onPageLoaded([&](bool ok) { loaded = loaded || ok; });
            view = made->widget();
        } else {
            view = factory->createWebView({QString::fromUtf8(html), 320, 240, /*html=*/true}, &window);
            connect(view, SIGNAL(loadFinished(bool)), this, SLOT(noteLoaded(bool)));
        }
        m_loaded = false;
        view->setGeometry(20, 20, 320, 240);
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded || m_loaded, 30000);
        // The module drew it on the scene graph the program chose.
        QCOMPARE(QQuickWindow::graphicsApi(), QSGRendererInterface::OpenGL);
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QString());
        QCOMPARE(losses.lost, 0);
        QCOMPARE(window.winId(), before);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::shareOnScreen(view, QColor(0x39, 0xd2, 0xc0)) > 0.5, 20000);
    }

    // "Watch Trailer": the trailer dialog over a window made ready for web
    // views, its player the first web view of the process. From the click
    // until the player has loaded and a second more, the window never shows
    // one white or black field.
    void firstTrailerOnTheGpuNeverBlanksTheWindow()
    {
        qv::useWebGraphics(qv::WebGraphics::Gpu);
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: #202020"));
        window.setGeometry(100, 100, 1024, 800);
        qv::prepareWindowForWebViews(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const WId before = window.winId();
        testsupport::SurfaceLossCounter losses;
        window.windowHandle()->installEventFilter(&losses);
        QTest::qWait(200);

        testsupport::FakeBackend server;
        QVERIFY(server.start());
        server.setReply("/trailer", testsupport::FakeReply::text(
                                        "<html><body style='background:#39d2c0'>trailer</body></html>"));
        QVERIFY(web_content::factory());
        GameMetadataStruct game;
        game.setTitle(QStringLiteral("Trailer"));
        game.setVideoUrlHd(server.baseUrl() + QStringLiteral("/trailer"));

        // A read is blank when nine in ten of its pixels are pure white or pure black.
        testsupport::ScreenAreaWatch watch(window.geometry(), 10, [](const uint32_t *pixels, int count) {
            return testsupport::whiteOrBlackShare(pixels, count) >= 0.9;
        });
        showGameInfoDialog(&window, game);
        QWidget *player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = window.findChild<QWidget *>(QStringLiteral("GameInfoDialog"))), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::shareOnScreen(&window, QColor(0x39, 0xd2, 0xc0)) > 0.5, 30000);
        QTest::qWait(1000);
        watch.stop();
        QVERIFY(!watch.failed());
        QVERIFY(!watch.reads().empty());
        QCOMPARE(watch.blankReads(), 0);
        QCOMPARE(losses.lost, 0);
        QCOMPARE(window.winId(), before);
    }

private:
    Q_SLOT void noteLoaded(bool ok) { m_loaded = m_loaded || ok; }
    bool m_loaded = false;
};

QTEST_MAIN(TestWebGpu)
#include "test_web_gpu.moc"
