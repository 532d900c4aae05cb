// The knowledge content view: how a page's HTML is prepared, and what the
// prepared page does in a real web engine: clicks reported, links never
// followed, the page's own scripts and windows refused.
#include "knowledge_base_oijrvm/custom_code/widgets/custom_web_view_widget.h"
#include "knowledge_base_oijrvm/custom_code/widgets/knowledge_web_page.h"
#include "tests/support/page_script.h"

#include <QSignalSpy>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtTest>

using namespace knowledge_base_oijrvm;
using testsupport::evaluate;

namespace {

// A shown view of `html` whose clicks land in `clicks`, loaded.
struct ShownView
{
    // Urls reported by the view's click callback, in the order it reported them. The lambda below
    // captures this, so a ShownView has to stay where it was built for as long as its view lives.
    QStringList clicks;
    std::unique_ptr<CustomWebViewWidget> view;

    explicit ShownView(const QString &html)
    {
        view = std::make_unique<CustomWebViewWidget>(qInf(), qInf(), html,
                                                     [this](const QString &url) { clicks.append(url); });
        view->resize(600, 400);
        // The spy is made before show(), so a loadFinished emitted while the view is shown or
        // right after is still caught.
        QSignalSpy loaded(view.get(), &CustomWebViewWidget::loadFinished);
        view->show();
        // Waits up to 15 seconds and ignores the result, so a load that never ends still returns
        // here, and the tests' own timed checks fail later instead.
        loaded.wait(15000);
    }
    KnowledgeWebPage *page() const { return view->page(); }
    void click(const QString &selector)
    {
        // The selector is put inside a single-quoted script string, so it must not hold a single
        // quote. The trailing true gives the script a plain value to return.
        evaluate(page(), QStringLiteral("document.querySelector('%1').click(); true").arg(selector));
    }
};

} // namespace

class TestKbWeb : public QObject
{
    Q_OBJECT

private slots:
    void documentIsPrepared_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<int>("blockAt"); // -1: at the end
        // A script element spread over several lines goes with its content, and the paragraphs on
        // either side stay.
        QTest::newRow("plain script, several lines")
            << "<html><body><p>a</p><script>\nalert(1);\n</script><p>b</p></body></html>"
            << QStringList{"<p>a</p>", "<p>b</p>"} << QStringList{"alert(1)"} << 34;
        // Script tags with an attribute or in upper case are expected to stay word for word. The
        // policy, not removal, has to stop them.
        QTest::newRow("attributes and upper case stay")
            << "<body><script type=\"module\">x()</script><SCRIPT>y()</SCRIPT></body>"
            << QStringList{"<script type=\"module\">x()</script>", "<SCRIPT>y()</SCRIPT>"} << QStringList{} << -2;
        // With no "</body>" at all, the prepared text must end with the injected block.
        QTest::newRow("no body") << "<p>only</p>" << QStringList{"<p>only</p>"} << QStringList{} << -1;
        // The kept text shows the block lands before the first "</body>", leaving the second body
        // and its close intact.
        QTest::newRow("two bodies") << "<body>1</body><body>2</body>" << QStringList{"</body><body>2</body>"}
                                    << QStringList{} << -2;
    }
    void documentIsPrepared()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, removed);
        const QString nonce = makeScriptNonce();
        // Each nonce is 32 characters, and two calls in a row give different ones.
        QCOMPARE(nonce.size(), 32);
        QVERIFY(nonce != makeScriptNonce());
        const QString prepared = prepareKnowledgeDocument(html, nonce);
        for (const QString &text : kept)
            QVERIFY2(prepared.contains(text), qPrintable(text));
        for (const QString &text : removed)
            QVERIFY2(!prepared.contains(text), qPrintable(text));
        // The policy comes first; the block sits before the first "</body>", or at the end.
        QVERIFY(prepared.startsWith("<meta http-equiv=\"Content-Security-Policy\""));
        QVERIFY(prepared.contains("script-src 'nonce-" + nonce + "'"));
        const qsizetype block = prepared.indexOf("<script nonce=\"" + nonce + "\">");
        // Greater than zero, not just found: position 0 holds the policy meta.
        QVERIFY(block > 0);
        const qsizetype body = prepared.indexOf("</body>");
        if (body < 0)
            QVERIFY(prepared.endsWith("</script>"));
        else
            QVERIFY(block < body);
        // "<!DOCTYPE html>" is 15 characters long, so the meta is placed right after the doctype
        // and not in front of it.
        QCOMPARE(prepareKnowledgeDocument("<!DOCTYPE html><p>x</p>", nonce).indexOf("<meta"), 15);
    }

    void clicksAreReportedNotFollowed()
    {
        ShownView shown(
            "<html><body><a id='out' href='https://outside.example/a'>out</a>"
            "<a id='img' href='internal://notion-file/f'><img id='pic' alt='p'></a>"
            "<a id='jump' href='#target'>jump</a><a id='none' href='#missing'>none</a>"
            "<div style='height:3000px'></div><h2 id='target'>T</h2></body></html>");
        // The page's own script has run once the link carries data-url; only then are href checks
        // and clicks meaningful.
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(shown.page(), "document.querySelector('#out').hasAttribute('data-url')").toBool(),
                                 10000);
        QCOMPARE(evaluate(shown.page(), "document.querySelector('#out').hasAttribute('href')").toBool(), false);
        // Four clicks: an outside link, an image inside a link, an in-page jump and a jump to an
        // id that does not exist.
        shown.click("#out");
        // The click lands on the img, yet the enclosing anchor's address is what gets reported.
        shown.click("#pic");
        shown.click("#jump");
        shown.click("#none");
        // Reports arrive asynchronously, hence the wait for all four.
        QTRY_COMPARE_WITH_TIMEOUT(shown.clicks.size(), 4, 10000);
        // Fragment links are reported as written, "#target" and "#missing", not resolved against
        // the page address.
        QCOMPARE(shown.clicks, QStringList({"https://outside.example/a", "internal://notion-file/f", "#target", "#missing"}));
        // The 3000px spacer puts the heading well below 1000px, so scrollY above 1000 shows
        // "#target" still scrolled within the page while being reported.
        QTRY_VERIFY(evaluate(shown.page(), "window.scrollY").toDouble() > 1000);
        // Nothing navigated away.
        QCOMPARE(evaluate(shown.page(), "!!document.querySelector('#out')").toBool(), true);

        // A link added afterwards is silenced too.
        evaluate(shown.page(), "var a = document.createElement('a'); a.id = 'late'; a.href = 'https://late.example/';"
                               "a.textContent = 'late'; document.body.appendChild(a); true");
        // A link appended after load also loses its href, which shows the rewriting keeps acting
        // on later nodes.
        QTRY_VERIFY(!evaluate(shown.page(), "document.querySelector('#late').hasAttribute('href')").toBool());
        shown.click("#late");
        // last() is used because the earlier four reports are still in the list.
        QTRY_COMPARE(shown.clicks.last(), QStringLiteral("https://late.example/"));
    }

    void pageScriptsAndWindowsAreRefused()
    {
        ShownView shown(
            "<html><head><script type='text/javascript'>document.title = 'ran';</script>"
            "<script src='data:text/javascript,document.title=\"src\"'></script></head>"
            "<body><img id='i' src='x' onerror=\"document.title='handler'\">"
            "<a id='js' href='javascript:document.title=\"js\"'>js</a></body></html>");
        // Waiting on data-url proves the nonce-bearing block did run while the page's own scripts
        // are meant not to.
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(shown.page(), "document.querySelector('#js').hasAttribute('data-url')").toBool(),
                                 10000);
        shown.click("#js");
        // A javascript: address is reported like any other link instead of being run.
        QTRY_COMPARE(shown.clicks.size(), 1);
        // Once the load has ended the image's error has fired; a script run
        // after this one was asked for comes after whatever the click started.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(shown.page(), "document.readyState").toString(), QStringLiteral("complete"),
                                  10000);
        // An inline script, a data: sourced script, an onerror handler and a javascript: link
        // would each have left its own title. An empty title means none of them ran.
        QCOMPARE(evaluate(shown.page(), "document.title").toString(), QString());
        // Even a script that did run could open no window.
        QCOMPARE(evaluate(shown.page(), "window.open('https://popup.example/') === null").toBool(), true);
        // refusedWindows stays at zero even after the window.open call just above.
        QCOMPARE(shown.page()->refusedWindows(), 0);
        // The page is still on its data: address, so no click or script moved it elsewhere.
        QCOMPARE(shown.page()->url().scheme(), QStringLiteral("data"));
        QVERIFY(!shown.page()->settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
        QVERIFY(!shown.page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    }

    void documentAboveTheSetHtmlLimitStillShows()
    {
        // 2500 * 1024 = 2,560,000 characters, past the 2 MB (2,097,152) data: limit the comment
        // names. The filler sits inside an HTML comment, so it adds size but no visible text.
        const QString filler(2500 * 1024, QLatin1Char('x')); // beyond the 2 MB of a data: address
        ShownView shown("<html><body><p id='p'>big</p><a id='l' href='https://big.example/'>l</a><!--" + filler +
                        "--></body></html>");
        // A larger wait than elsewhere, since a document this size takes longer to load.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(shown.page(), "document.querySelector('#p') ? 'yes' : 'no'").toString(),
                                  QStringLiteral("yes"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(shown.page(), "document.querySelector('#l').hasAttribute('data-url')").toBool(),
                                 10000);
        shown.click("#l");
        // Clicks are still reported, so the prepared script also runs when the page is too big for
        // a data: address.
        QTRY_COMPARE_WITH_TIMEOUT(shown.clicks, QStringList{"https://big.example/"}, 10000);
    }
};

QTEST_MAIN(TestKbWeb)
#include "test_kb_web.moc"
