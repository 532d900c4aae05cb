#include "launcher/app_state.h"
#include "launcher/custom_code/actions/desktop_shell.h"
#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/app/my_app.h"
#include "launcher/app/screenshot/screenshot_driver.h"
#include "launcher/pages/versions_page/versions_page_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/nav/nav.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <functional>
#include <xcb/xcb.h>
#include <optional>
#include <QTemporaryDir>
#include <QtTest>

// Under Xvfb: the frameless window as the screen shows it, through the
// driver of the screenshot program that tools/screenshot runs.
class ScreenshotTest : public QObject
{
    Q_OBJECT
private:
    static bool near(QColor a, QColor b, int tolerance = 6)
    {
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
               && qAbs(a.blue() - b.blue()) <= tolerance;
    }
    static bool regionHas(const QImage &image, const QRect &region, QColor colour)
    {
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (near(image.pixelColor(x, y), colour, 30))
                    return true;
        return false;
    }

    // The decorations field of the window's _MOTIF_WM_HINTS, when it sets them.
    static std::optional<quint32> motifDecorations(WId window)
    {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return std::nullopt;
        xcb_connection_t *c = x11->connection();
        const QByteArray name("_MOTIF_WM_HINTS");
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr);
        if (!atom)
            return std::nullopt;
        xcb_get_property_reply_t *hints = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window), atom->atom, XCB_ATOM_ANY, 0, 5), nullptr);
        free(atom);
        std::optional<quint32> decorations;
        // flags, functions, decorations, input mode, status; bit 2 of flags: decorations set.
        if (hints && xcb_get_property_value_length(hints) >= int(3 * sizeof(quint32))) {
            const auto *v = static_cast<const quint32 *>(xcb_get_property_value(hints));
            if (v[0] & 2u)
                decorations = v[2];
        }
        free(hints);
        return decorations;
    }

    struct Shot
    {
        QImage written;  // what the driver wrote
        QImage rendered; // the window's own rendering right after
        WId windowId = 0;
    };

    // Runs the screenshot program's driver on `route`; `whileOpen` runs with
    // the window made.
    static Shot screenshot(const QString &route, QSize size, const QString &dialog,
                           const std::function<void(MyApp &)> &whileOpen = {})
    {
        QTemporaryDir dir;
        ScreenshotRequest request;
        request.path = dir.filePath("shot.png");
        request.size = size;
        request.dialog = dialog;
        request.delayMs = 300;
        desktop_shell::setMainWindow(nullptr);
        initializeWindow();
        QVAppState::instance()->setIsVersionsWalkthroughCompleted(true);
        Shot shot;
        {
            MyApp window(nullptr, route);
            window.setQuitOnClose(false);
            if (whileOpen)
                whileOpen(window);
            QEventLoop loop;
            new ScreenshotDriver(&window, request, [&](bool ok) { loop.exit(ok ? 0 : 1); });
            QTimer::singleShot(20000, &loop, [&] { loop.exit(2); });
            window.show();
            if (loop.exec() == 0) {
                shot.written = QImage(request.path);
                shot.rendered = window.grab().toImage();
                shot.windowId = window.winId();
            }
            for (DialogHost *host : DialogHost::openHosts(&window))
                host->closeDialog();
        }
        desktop_shell::setMainWindow(nullptr);
        return shot;
    }

    // Samples of `region` (every fourth pixel both ways) that `test` holds for.
    static int samples(const QImage &image, const QRect &region, const std::function<bool(QPoint)> &test)
    {
        int count = 0;
        for (int y = region.top(); y <= region.bottom(); y += 4)
            for (int x = region.left(); x <= region.right(); x += 4)
                count += test(QPoint(x, y)) ? 1 : 0;
        return count;
    }

private slots:
    // A window larger than the screen it starts on: the shot is the whole
    // window as drawn, with no black where the screen ends.
    void largeWindowFillsTheShot()
    {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QSize wanted(1920, 1080);
        QVERIFY2(wanted.width() > screen.width(), "the test screen should be narrower than the window");
        const Shot shot = screenshot(QStringLiteral("SettingsPage"), QSize(1920, 1080), {});
        QVERIFY(!shot.written.isNull());
        const QImage written = shot.written.convertToFormat(QImage::Format_RGB32).scaled(wanted);
        const QImage rendered = shot.rendered.convertToFormat(QImage::Format_RGB32).scaled(wanted);
        QCOMPARE(rendered.size(), wanted);
        // Black in the shot where the window itself draws something else.
        auto band = [&](QPoint p) {
            return (written.pixel(p) & 0xFFFFFF) == 0 && (rendered.pixel(p) & 0xFFFFFF) != 0;
        };
        QCOMPARE(samples(written, QRect(QPoint(0, 0), wanted), band), 0);
    }

    void sizeBelowTheMinimumIsRefusedAloud()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^The size 800x600 is below the window's minimum 1024x800"));
        const Shot shot = screenshot(QStringLiteral("SettingsPage"), QSize(800, 600), {});
        QVERIFY(!shot.written.isNull());
        QCOMPARE(shot.written.size(), QSize(1024, 800) * qApp->devicePixelRatio());
    }

    // An opener that keeps the loop busy past the grab's time (the credits
    // build their pictures when made): the grab still waits for the dialog's
    // first paint.
    void slowDialogIsGrabbedPainted()
    {
        struct SlowOpen : QObject
        {
            bool done = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::ChildPolished && !done) {
                    if (qobject_cast<DialogHost *>(static_cast<QChildEvent *>(event)->child())) {
                        done = true;
                        QThread::msleep(1500);
                    }
                }
                return false;
            }
        } slow;
        const Shot shot = screenshot(QStringLiteral("SettingsPage"), {}, QStringLiteral("TitlesDialog"),
                                     [&](MyApp &window) { window.installEventFilter(&slow); });
        QVERIFY(slow.done);
        QVERIFY(!shot.written.isNull());
        const QImage written = shot.written.scaled(1024, 800);
        // The credits' box is black (with thin streaks) where the page is grey.
        const int dark = samples(written, QRect(412, 300, 200, 200), [&](QPoint p) {
            const QColor c = written.pixelColor(p);
            return c.red() < 12 && c.green() < 12 && c.blue() < 12;
        });
        QVERIFY2(dark > 1000, qPrintable(QStringLiteral("%1 of 2500 samples dark: the shot shows no credits").arg(dark)));
    }

    void framelessWindowWithTitleBar()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath("versions.png");
        desktop_shell::setMainWindow(nullptr);
        initializeWindow();
        QVAppState::instance()->setIsVersionsWalkthroughCompleted(true); // no shade over the page
        MyApp window(nullptr, QStringLiteral("VersionsPage"));
        window.setQuitOnClose(false);
        QVERIFY(qobject_cast<VersionsPageWidget *>(window.router()->currentPage()));

        QEventLoop loop;
        ScreenshotRequest request;
        request.path = png;
        request.delayMs = 300;
        new ScreenshotDriver(&window, request, [&](bool ok) { loop.exit(ok ? 0 : 1); });
        QTimer::singleShot(10000, &loop, [&] { loop.exit(2); });
        window.show();
        QCOMPARE(loop.exec(), 0); // the driver reports once the shot is written
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // No frame of the system: the window asks the window manager for no
        // decorations (a bare Xvfb draws none either way, so ask the window).
        QCOMPARE(motifDecorations(window.winId()), std::optional<quint32>(0));

        QImage shot(png);
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), QSize(1024, 800) * window.devicePixelRatioF());
        shot = shot.scaled(1024, 800);
        const QColor contentBackground = QColor::fromRgba(0xFF1C1C1C);
        const QColor buttonsBackground = QColor::fromRgba(0xFF1C1C1C);
        const QColor accent = QColor::fromRgba(0xFFE81134);
        // Right of the rail the drag area and the buttons sit on the content's strip colour.
        QVERIFY(near(shot.pixelColor(600, 10), buttonsBackground));
        QVERIFY(near(shot.pixelColor(400, 400), contentBackground));
        const int buttonsLeft = 1024 - 1 - 3 * 46;
        QVERIFY(near(shot.pixelColor(buttonsLeft + 3, 3), buttonsBackground));
        // The three glyphs are drawn in the accent colour.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(regionHas(shot, QRect(buttonsLeft + i * 46 + 15, 8, 16, 16), accent), qPrintable(QString::number(i)));
        // Below the 32 px strip the content goes on.
        QVERIFY(near(shot.pixelColor(buttonsLeft + 3, 40), contentBackground));

        // Under the pointer the close button lights up in the accent colour.
        auto *bar = window.findChild<WindowsButtonsBar *>();
        QVERIFY(bar);
        QTest::mouseMove(bar->closeButton(), QPoint(23, 16));
        QTRY_COMPARE(bar->closeButton()->currentBackground(), accent);
        QTest::qWait(50);
        const QImage hovered = window.screen()->grabWindow(window.winId()).toImage().scaled(1024, 800);
        QVERIFY(near(hovered.pixelColor(1024 - 1 - 46 + 3, 3), accent));
    }
};

QTEST_MAIN(ScreenshotTest)
#include "test_screenshot.moc"
