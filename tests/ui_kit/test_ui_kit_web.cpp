// The web view and the video player against pages served on 127.0.0.1: they
// load, their scripts run, and the page can reach no window, file or other
// kind of address.
#include "launcher/custom_code/widgets/second_player.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/quorvin_web_view.h"
#include "launcher/quorvin/safe_web_page.h"

#include "tests/support/page_script.h"

#include <QAbstractButton>
#include <QHttpServer>
#include <QMessageBox>
#include <QWebEngineHistory>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtTest>

namespace {

const char *kVideoPage = R"HTML(<!doctype html><html><head><title>video</title><script>
window.endedListeners = 0; window.plays = 0;
const add = EventTarget.prototype.addEventListener;
EventTarget.prototype.addEventListener = function (type, fn, opts) {
  if (type === 'ended' && this instanceof HTMLVideoElement) window.endedListeners++;
  return add.call(this, type, fn, opts);
};
const play = HTMLMediaElement.prototype.play;
HTMLMediaElement.prototype.play = function () { window.plays++; return play.call(this); };
</script></head><body><video id="v"></video>
<script>document.getElementById('v').loop = false;</script></body></html>)HTML";

// The paragraph text is read back through evaluate to show that the page loaded and scripts run in
// it. /other serves this same page, so a move there can be told apart only by the URL path.
const char *kPlainPage = R"HTML(<!doctype html><html><head><title>plain</title></head>
<body><p id="p">hello</p></body></html>)HTML";

// Every script in this file runs through here, so all tests share one call into the support helper
// with the same fixed limit.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    return testsupport::evaluate(page, script, 5000);
}

} // namespace

// Each private slot is one Qt Test case. Slots ending in _data supply the rows for the case of the
// same name, and all cases load from the one server started in initTestCase.
class TestUiKitWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void webViewLoadsLoopbackPage();
    void webViewIdentityComparesFields();
    void webViewRefusesOtherAddresses_data();
    void webViewRefusesOtherAddresses();
    void pageOpensNoWindowsAndNoFiles();
    void dialogHostStaysAboveWebView_data();
    void dialogHostStaysAboveWebView();

    void volumeScriptIsPlainNumber_data();
    void volumeScriptIsPlainNumber();
    void secondPlayerDrivesTheVideo();
    void secondPlayerScriptRemovalOnDispose_data();
    void secondPlayerScriptRemovalOnDispose();
    void secondPlayerRefusesNonHttpAddress();
    void secondPlayerBlursTheVideo();

private:
    // Started once and kept for the whole run, so every case loads its pages from the same
    // loopback port.
    QHttpServer m_server;
    QString m_base;
    int m_fileHits = 0;
};

void TestUiKitWeb::initTestCase()
{
    m_server.route("/video", [] { return QHttpServerResponse("text/html", QByteArray(kVideoPage)); });
    m_server.route("/plain", [] { return QHttpServerResponse("text/html", QByteArray(kPlainPage)); });
    m_server.route("/other", [] { return QHttpServerResponse("text/html", QByteArray(kPlainPage)); });
    // Port 0 asks the system for any free port. listen returns the port it bound, or 0 on failure,
    // which the next line turns into a failed test.
    const quint16 port = m_server.listen(QHostAddress::LocalHost, 0);
    QVERIFY(port);
    m_base = QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void TestUiKitWeb::webViewLoadsLoopbackPage()
{
    QuorvinWebView view({m_base + "/plain", 80, 80, false});
    // The spy has to exist before control returns to the event loop, or an early loadFinished
    // would be missed.
    QSignalSpy loaded(&view, &QuorvinWebView::loadFinished);
    view.show();
    // Waits up to 30000 ms. The first argument of the first emission is the success flag of the
    // load.
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(view.size(), QSize(80, 80));
    QCOMPARE(evaluate(view.page(), "document.getElementById('p').textContent").toString(),
             QStringLiteral("hello"));
    // The web view must keep scripts on and require a user gesture for playback. Local content
    // must not reach file or remote URLs, and scripts must not open windows.
    QWebEngineSettings *s = view.page()->settings();
    QVERIFY(s->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(s->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));
    QVERIFY(!s->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    QVERIFY(!s->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    QVERIFY(!s->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));

    // HTML content given by the program.
    QuorvinWebView html({QStringLiteral("<p id='p'>inline</p>"), 80, 80, true});
    // This view is never shown, so its load must finish without being made visible. A true last
    // field makes the first field HTML text, not an address.
    QSignalSpy htmlLoaded(&html, &QuorvinWebView::loadFinished);
    QVERIFY(htmlLoaded.wait(30000));
    QCOMPARE(evaluate(html.page(), "document.getElementById('p').textContent").toString(),
             QStringLiteral("inline"));
}

// setParams keeps the inner QWebEngineView when all fields are equal. If any single field differs,
// it builds a new one.
void TestUiKitWeb::webViewIdentityComparesFields()
{
    QuorvinWebView view({m_base + "/plain", 80, 80, false});
    QSignalSpy loaded(&view, &QuorvinWebView::loadFinished);
    QVERIFY(loaded.wait(30000));
    QWebEngineView *first = view.view();

    view.setParams({m_base + "/plain", 80, 80, false});
    QCOMPARE(view.view(), first); // same parameters keep the page

    // Joined as text these two would be the same identity ("...8" + "08" + "0").
    QuorvinWebView::Params a{m_base + "/plain8", 8, 80, false};
    QuorvinWebView::Params b{m_base + "/plain", 88, 0, false};
    // Params equality must compare field by field, so a shift of characters between the address
    // and the numbers still counts as a difference.
    QVERIFY(!(a == b));

    // Changing only the width is enough to replace the inner view, and the new width is applied to
    // the widget.
    view.setParams({m_base + "/plain", 81, 80, false}); // width alone
    QVERIFY(view.view() != first);
    QCOMPARE(view.width(), 81);
    // The spy watches the wrapper, not the replaced view, so it also catches the load of the new
    // inner view.
    QVERIFY(loaded.wait(30000));
}

// Every row is an address without http. The empty QString becomes an empty QUrl.
void TestUiKitWeb::webViewRefusesOtherAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x");
    QTest::newRow("empty") << QString();
}

void TestUiKitWeb::webViewRefusesOtherAddresses()
{
    QFETCH(QString, address);
    // The static check and the constructor have to agree. A refused address never starts a load,
    // so requestedUrl stays an empty QUrl.
    QVERIFY(!QVSafeWebPage::isAllowedAddress(QUrl(address)));
    QuorvinWebView view({address, 80, 80, false});
    QCOMPARE(view.page()->requestedUrl(), QUrl());
}

void TestUiKitWeb::pageOpensNoWindowsAndNoFiles()
{
    QuorvinWebView view({m_base + "/plain", 80, 80, false});
    QSignalSpy loaded(&view, &QuorvinWebView::loadFinished);
    QVERIFY(loaded.wait(30000));
    QWebEnginePage *page = view.page();

    // window.open returns null when the page may not open windows.
    QCOMPARE(evaluate(page, "window.open('" + m_base + "/other') === null").toBool(), true);
    // Passes only if no web channel transport is exposed to page scripts.
    QCOMPARE(evaluate(page, "typeof qt === 'undefined' || typeof qt.webChannelTransport === 'undefined'")
                 .toBool(),
             true);

    // The page's own refusal, not the engine's: a plain QWebEnginePage would
    // follow a link or a redirect to a local file.
    struct Probe : QVSafeWebPage
    {
        using QVSafeWebPage::acceptNavigationRequest;
    } probe;
    // Each refusal must log exactly one warning with this prefix. ignoreMessage hides that
    // warning, and it fails the test if the warning never arrives, so every refused call needs its
    // own line before it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Web view: navigation refused:"));
    QVERIFY(!probe.acceptNavigationRequest(QUrl("file:///etc/hostname"), QWebEnginePage::NavigationTypeLinkClicked,
                                           true));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Web view: navigation refused:"));
    QVERIFY(!probe.acceptNavigationRequest(QUrl("file:///etc/hostname"), QWebEnginePage::NavigationTypeRedirect,
                                           false));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Web view: navigation refused:"));
    // data: URLs are refused even for a clicked link.
    QVERIFY(!probe.acceptNavigationRequest(QUrl("data:text/html,<b>x</b>"),
                                           QWebEnginePage::NavigationTypeLinkClicked, true));
    // A loopback http address is accepted, and no warning is expected.
    QVERIFY(probe.acceptNavigationRequest(QUrl(m_base + "/other"), QWebEnginePage::NavigationTypeLinkClicked, true));

    // A page sending itself to a local file goes nowhere; a loopback page
    // asked for right after is followed.
    evaluate(page, "location.href = 'file:///etc/hostname'; 1");
    // The 50 ms delay lets the refused file navigation be handled first. The trailing "; 1" gives
    // each script a plain return value.
    evaluate(page, "setTimeout(function () { location.href = '" + m_base + "/other'; }, 50); 1");
    QTRY_COMPARE_WITH_TIMEOUT(page->url().path(), QStringLiteral("/other"), 10000);
    // Every history entry must be http, which shows that the file URL never became a visited
    // entry.
    for (const QWebEngineHistoryItem &item : page->history()->items())
        QCOMPARE(item.url().scheme(), QStringLiteral("http"));
}

// Volume is given in percent and written as a fraction clamped to 0..1, for example 40 → 0.4, 150
// → 1 and -5 → 0. NaN is written as 0.
void TestUiKitWeb::volumeScriptIsPlainNumber_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("written");
    QTest::newRow("silent") << 0.0 << "0";
    QTest::newRow("forty") << 40.0 << "0.4";
    QTest::newRow("full") << 100.0 << "1";
    QTest::newRow("above") << 150.0 << "1";
    QTest::newRow("below") << -5.0 << "0";
    QTest::newRow("nan") << std::nan("") << "0";
}

void TestUiKitWeb::volumeScriptIsPlainNumber()
{
    QFETCH(double, volume);
    QFETCH(QString, written);
    // The default is restored before QCOMPARE because a failing compare returns from the function,
    // which would leave German as the default for later cases.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German)); // a decimal comma must not leak in
    const QString script = SecondPlayer::volumeScript(volume);
    QLocale::setDefault(before);
    QCOMPARE(script, "if(document.querySelector('video')) { document.querySelector('video').volume = "
                         + written + "; }");
}

void TestUiKitWeb::secondPlayerDrivesTheVideo()
{
    // 40 is the volume in percent, checked below as 0.4. The last field is the flag that
    // secondPlayerScriptRemovalOnDispose varies.
    SecondPlayer player({m_base + "/video", QColor::fromRgba(0xFF262D34), Qt::red, 40, true});
    QSignalSpy navigated(&player, &SecondPlayer::navigationCompleted);
    player.resize(320, 200);
    player.show();
    // An http address makes the player ready at once, unlike the file address in
    // secondPlayerRefusesNonHttpAddress.
    QVERIFY(player.isReady());
    QVERIFY(player.view()->isVisible());
    QVERIFY(navigated.wait(30000));
    QWebEnginePage *page = player.page();
    QCOMPARE(page->backgroundColor(), QColor::fromRgba(0xFF262D34));
    // Unlike QuorvinWebView, this page lets playback start without a user gesture, so the injected
    // script can start the video.
    QVERIFY(!page->settings()->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));

    // The injected script ran: the loop is bound once and play was tried.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.getElementById('v').dataset.holvaneLoopBound")
                                  .toString(),
                              QStringLiteral("1"), 5000);
    // The page set loop to false, so true here shows that the injected script turned it on.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.getElementById('v').loop").toBool(), true, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.getElementById('v').volume").toDouble(), 0.4, 5000);
    // Exactly one listener means the script's marker kept it from binding twice.
    QCOMPARE(evaluate(page, "window.endedListeners").toInt(), 1);
    QVERIFY(evaluate(page, "window.plays").toInt() >= 2);

    // The video ends after the page dropped the loop: it starts again.
    const int plays = evaluate(page, "window.plays").toInt();
    // With loop off, the 'ended' event has to go through the script's listener, which must call
    // play exactly once more.
    evaluate(page, "var v = document.getElementById('v'); v.loop = false; "
                   "v.dispatchEvent(new Event('ended')); 1");
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "window.plays").toInt(), plays + 1, 5000);

    // A new volume takes effect at once; a new address does not.
    player.setParams({m_base + "/other", Qt::black, Qt::red, 100, true});
    // Volume 100 → 1.0 on the page that is already loaded, with no navigation.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.getElementById('v').volume").toDouble(), 1.0, 5000);
    // The path stays at /video even though the new params name /other.
    QCOMPARE(page->url().path(), QStringLiteral("/video"));

    // Every later navigation sets the volume again.
    page->triggerAction(QWebEnginePage::Reload);
    QVERIFY(navigated.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.getElementById('v').volume").toDouble(), 1.0, 5000);
    // A reload runs the page's counting script again from 0, so the count of 1 shows that the
    // injected script bound once on the new document.
    QCOMPARE(evaluate(page, "window.endedListeners").toInt(), 1);
}

void TestUiKitWeb::secondPlayerScriptRemovalOnDispose_data()
{
    // The flag is the last Params field. With true, dispose must take the injected script out of
    // the page. With false, the script stays.
    QTest::addColumn<bool>("removeScript");
    QTest::newRow("starting page") << true;
    QTest::newRow("trailer") << false;
}

void TestUiKitWeb::secondPlayerScriptRemovalOnDispose()
{
    QFETCH(bool, removeScript);
    // Made on the heap so the test chooses when it is deleted and can watch the page go away
    // through the QPointer.
    auto *player = new SecondPlayer({m_base + "/plain", Qt::black, Qt::red, 0, removeScript});
    QPointer<QWebEnginePage> page = player->page();
    // The id is how the injected script is found in the page's script collection, so it must not
    // be empty.
    const QString id = player->scriptId();
    QVERIFY(!id.isEmpty());
    QCOMPARE(page->scripts().find(id).size(), 1);
    player->dispose();
    QVERIFY(page); // released on the next turn of the loop
    QCOMPARE(page->scripts().find(id).size(), removeScript ? 0 : 1);
    delete player;
    // QTRY_VERIFY spins the event loop, which lets the page be released after the player is
    // deleted.
    QTRY_VERIFY(!page);
}

void TestUiKitWeb::secondPlayerRefusesNonHttpAddress()
{
    SecondPlayer player({QStringLiteral("file:///etc/hostname"), Qt::black, Qt::red, 0, false});
    QVERIFY(!player.isReady()); // the spinner stays
    // No load was started for the file address.
    QCOMPARE(player.page()->requestedUrl(), QUrl());
    QMessageBox *box = nullptr;
    // The box turns up later through the event loop, so the check retries until it appears as a
    // child of the player.
    QTRY_VERIFY((box = player.findChild<QMessageBox *>()));
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QVERIFY(box->text().startsWith(QStringLiteral("Code: unsupported-address\nMessage: ")));
    // With plain text format, markup in the error message is shown as written and not rendered.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->buttons().first()->text(), QStringLiteral("Continue"));
    box->buttons().first()->click();
}

// The blur is the page's canvas (a widget effect would not reach the web view),
// written without the locale's decimal comma.
void TestUiKitWeb::secondPlayerBlursTheVideo()
{
    // blurScript must write the sigma 2.5 as "2.5," exactly once, even while the default locale
    // uses a decimal comma.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(SecondPlayer::blurScript(2.5, Qt::transparent).count(QStringLiteral("sigma = 2.5,")), 1);
    QLocale::setDefault(before);
    SecondPlayer::Params params{m_base + "/video", Qt::black, Qt::black, 0, true};
    // A nonzero sigma makes the player add a canvas right after the video, which the check below
    // looks for.
    params.blurSigma = 10;
    SecondPlayer player(params);
    QSignalSpy navigated(&player, &SecondPlayer::navigationCompleted);
    player.resize(320, 200);
    player.show();
    QVERIFY(navigated.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(player.page(), "document.getElementById('v').nextElementSibling.localName")
                                  .toString(),
                              QStringLiteral("canvas"), 5000);
}

void TestUiKitWeb::dialogHostStaysAboveWebView_data()
{
    QTest::addColumn<bool>("closeOnOutsideTap");
    QTest::newRow("outside tap closes") << true;
    QTest::newRow("outside tap does not close") << false;
}

// A tap through the window (its real hit test) over a web view reaches the
// dialog host, never the page below it.
void TestUiKitWeb::dialogHostStaysAboveWebView()
{
    QFETCH(bool, closeOnOutsideTap);
    QWidget window;
    window.resize(800, 600);
    auto *view = new QWebEngineView(&window);
    view->setGeometry(window.rect());
    view->setHtml(QStringLiteral("<body onmousedown=\"document.title='pressed'\">x</body>"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(10000));

    int done = 0;
    // The callback counts dismissals. The tap at (20, 20) falls outside the 200 by 100 content, so
    // it counts only when closeOnOutsideTap is true.
    QPointer<DialogHost> host = DialogHost::show(view, new QWidget, {QSize(200, 100), closeOnOutsideTap, Qt::transparent},
                                                 [&done] { ++done; });
    QVERIFY(host);
    QTest::qWait(100);
    // The click goes through the window handle, so Qt's own hit test picks the widget that
    // receives it, and the widget is not chosen directly.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    // This gives a press time to reach the page and change its title before the checks.
    QTest::qWait(300);
    QCOMPARE(done, closeOnOutsideTap ? 1 : 0);
    QVERIFY(view->title() != QLatin1String("pressed"));
}

QTEST_MAIN(TestUiKitWeb)
#include "test_ui_kit_web.moc"
