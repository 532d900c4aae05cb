#include "launcher/app_state.h"
#include "launcher/custom_code/actions/desktop_shell.h"
#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/my_app.h"
#include "launcher/pages/versions_page/versions_page_widget.h"
#include "launcher/quorvin/nav/nav.h"

#include <QGuiApplication>
#include <QScreen>
#include <xcb/xcb.h>
#include <optional>
#include <QTemporaryDir>
#include <QtTest>

// Under Xvfb: the frameless window as the screen shows it, through the same
// QV_SCREENSHOT path that tools/screenshot uses.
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

private slots:
    void framelessWindowWithTitleBar()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath("versions.png");
        qputenv("QV_START_ROUTE", "VersionsPage");
        qputenv("QV_SCREENSHOT", png.toLocal8Bit());
        qputenv("QV_SCREENSHOT_DELAY_MS", "300");
        initializeWindow();
        QVAppState::instance()->setIsVersionsWalkthroughCompleted(true); // no shade over the page
        MyApp window;
        window.setQuitOnClose(false);
        qunsetenv("QV_START_ROUTE");
        qunsetenv("QV_SCREENSHOT");
        QVERIFY(qobject_cast<VersionsPageWidget *>(window.router()->currentPage()));

        QEventLoop loop;
        QTimer::singleShot(10000, &loop, [&] { loop.exit(2); });
        QCOMPARE(loop.exec(), 0); // the grab ends the loop once written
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
