// The knowledge-base browser and its full-window page against a fake backend
// on 127.0.0.1: opening the first item, the list keys and the search
// debounce, Back, share, the link rules, and answers that come too late.
#include "knowledge_base_oijrvm/backend/api_requests/service_api_group.h"
#include "knowledge_base_oijrvm/custom_code/knowledge_list_panel.h"
#include "knowledge_base_oijrvm/custom_code/widgets/custom_web_view_widget.h"
#include "knowledge_base_oijrvm/pages/demo_knowledge_base_page/demo_knowledge_base_page_widget.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_model.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/quorvin/elided_text.h"
#include "knowledge_base_oijrvm/quorvin/library_app_state.h"
#include "knowledge_base_oijrvm/quorvin/library_dialogs.h"
#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "knowledge_base_oijrvm/widgets/kb_cell_widget/kb_cell_widget_widget.h"
#include "knowledge_base_oijrvm/widgets/kb_error_dialog/kb_error_dialog_widget.h"
#include "knowledge_base_oijrvm/widgets/kb_no_found_widget/kb_no_found_widget_widget.h"
#include "knowledge_base_oijrvm/widgets/knowledge_card/knowledge_card_widget.h"
#include "qv_commons/display_text.h"
#include "qv_commons/quorvin_util.h"
#include "qv_commons/timed_passes.h"
#include "tests/knowledge_base/kb_call.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/page_script.h"
#include "tests/support/scroll_thumb.h"
#include "qv_theme/quorvin_style.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace knowledge_base_oijrvm;
using testsupport::FakeBackend;
using testsupport::FakeReply;
using testsupport::RecordedRequest;

// Registers FakeReply with Qt's meta-type system so that QTest::addColumn<FakeReply> and QFETCH in
// failedListShowsItsReason can carry a whole reply as row data.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Set as the document-service prefix in initTestCase. Pages made by item() live under it, and
// linkClicks uses it to build the addresses that should go to get_notion_content_v1.
const QString kDocPrefix = QStringLiteral("https://docs.example");
// A 32-character hex run appended to a document link. linkClicks expects the page_id sent to equal
// this run when the clicked URL holds it, and the string "null" when it does not.
const QString kHex = QStringLiteral("0123456789abcdef0123456789abcdef");

// Builds one knowledge item in the shape the fake backend returns; parent_id is always 0. With no
// pageLink only id, title and parent_id are set. With one, light and dark HTML and a change time
// are added too, and the tests treat that item as a page: Share shows and a page view opens.
QJsonObject item(qint64 id, const QString &title, const QString &pageLink = {})
{
    QJsonObject o{{"id", id}, {"title", title}, {"parent_id", 0}};
    if (!pageLink.isEmpty()) {
        o.insert("page_link", pageLink);
        o.insert("content_light", "<html><body><p>light</p></body></html>");
        o.insert("content_dark", "<html><body><p>dark</p></body></html>");
        o.insert("content_changed_at", "2024-01-01T00:00:00Z");
    }
    return o;
}

// The default handler for get_knowledges_v1. It answers from the request's JSON body, checking
// search before parent. "abc" gives item 99. "17" gives item 77, so a search for 17 stays apart
// from folder 17. Any other non-empty search gives an empty list. With no search, parent 0 gives
// the two top items 1 and 17, parent 1 gives page 11, parent 17 gives item 171, and any other
// parent gives an empty list.
FakeReply listFor(const RecordedRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString search = body.value("search_query").toString();
    // A missing parent_id reads as 0, so a body without one gets the top list.
    const qint64 parent = body.value("parent_id").toInteger();
    if (search == "abc")
        return FakeReply::json(QJsonArray{item(99, "Found abc")});
    if (search == "17")
        return FakeReply::json(QJsonArray{item(77, "Search 17")});
    if (!search.isEmpty())
        return FakeReply::json(QJsonArray{});
    if (parent == 0)
        return FakeReply::json(QJsonArray{item(1, "Основы"), item(17, "Folder 17")});
    if (parent == 1)
        return FakeReply::json(QJsonArray{item(11, "Child", kDocPrefix + "/child")});
    if (parent == 17)
        return FakeReply::json(QJsonArray{item(171, "In 17")});
    return FakeReply::json(QJsonArray{});
}

// Turns an item object into the struct the widgets hold. The optional from maybeFromMap is
// dereferenced without a check, so callers pass only objects that item() built.
KnowledgeItemStruct record(const QJsonObject &o)
{
    return *KnowledgeItemStruct::maybeFromMap(o);
}

} // namespace

// Each private slot is one test case, and init() runs before each. The two FakeBackend members
// live for the whole run: m_backend answers through its handlers and set replies, and m_silent
// never answers the list or page calls.
class TestKbBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The style is installed before any widget exists. longListsHaveTheThemedThumb compares
        // the scroll-bar thumb against QuorvinStyle's colour, so the browsers must be built under
        // it.
        QApplication::setStyle(new QuorvinStyle); // as the launcher's root does
        QVERIFY(m_backend.start());
        QVERIFY(m_silent.start());
        // Both knowledge calls on m_silent hang. Tests point backendUrl there when they need a
        // request that is sent but never answered.
        for (const char *path : {"get_knowledges_v1", "get_knowledge_page_v1"})
            m_silent.setReply(QStringLiteral("/functions/v1/") + QLatin1String(path), FakeReply::hang());
        // A process-wide singleton, so its fields carry over from case to case. Every case that
        // changes backendUrl or partnerWebAddress puts the value back before it ends.
        auto &values = QVLibraryValues::instance();
        values.backendUrl = m_backend.baseUrl();
        values.partnerWebAddress = QStringLiteral("https://partners.example");
        values.documentServicePrefix = kDocPrefix;
        // Notices such as error dialogs and the copied-link message are recorded here instead of
        // shown, so cases can check their kind and text. closingTheErrorDialogAsksAgainAtOnce
        // removes this observer and then installs the same lambda again.
        setLibraryNoticeObserverForTesting([this](LibraryNotice kind, const QString &text) {
            m_notices.append({kind, text});
        });
        // Addresses the library would hand to the system are only recorded. Returning true reports
        // that opening succeeded.
        setUrlOpenerForTesting([this](const QUrl &url) {
            m_opened.append(url.toString());
            return true;
        });
    }

    void init()
    {
        // Each case starts with no list held or on its way.
        QVAppState::instance().clearKnowledgesCache();
        // Only the list handler is restored here, because cases replace it with errors, hangs or
        // huge bodies. Replies for the page and content calls are not reset, so each case that
        // triggers them sets its own first.
        m_backend.setHandler("/functions/v1/get_knowledges_v1", listFor);
        // Clears the requests recorded by earlier cases, so counts and first() look only at this
        // case's traffic.
        m_backend.clearRequests();
        m_notices.clear();
        m_opened.clear();
        // Grid and tree keys begin with the locale (for example "en/232/folder/top"), and several
        // cases switch to ru or other locales, so each case starts in English.
        QVLibraryLanguage::instance()->setLocale("en");
    }

    // A browser given a pageId asks for that item first. While it waits, the spinner shows and the
    // tree stays hidden; the tree can be shown afterwards with the list toggle.
    void firstItemOpensWithTreeHidden()
    {
        // The reply has a page_link, so the browser opens a page view and offers Share once it
        // arrives.
        m_backend.setReply("/functions/v1/get_knowledge_page_v1",
                           FakeReply::json(item(5, "Шейдеры", kDocPrefix + "/p")));
        // Captures console output so the line logged for the page request can be checked.
        testsupport::startCapturingConsole();
        KBPageParams params;
        params.pageId = 5;
        KBPageWidgetWidget browser(params);
        browser.resize(1000, 700);
        // What shows while the item is asked for.
        bool spinnerWhileAsked = false, treeWhileAsked = true;
        // Reads the widget state at the moment the fake backend records the page request, that is,
        // while the browser is still waiting. Once the answer lands the spinner would already be
        // gone.
        connect(&m_backend, &FakeBackend::requestReceived, &browser, [&](const QString &path) {
            if (path.endsWith("get_knowledge_page_v1")) {
                spinnerWhileAsked = browser.isSpinnerShown();
                treeWhileAsked = browser.isTreeShown();
            }
        });
        browser.show();
        QTRY_VERIFY(!m_backend.requestsTo("/functions/v1/get_knowledge_page_v1").isEmpty());
        QVERIFY(spinnerWhileAsked);
        QVERIFY(!treeWhileAsked);
        QTRY_COMPARE(browser.breadcrumbText(), QStringLiteral("Шейдеры"));
        testsupport::stopCapturingConsole();
        // The query carries the id from the params and partner 232, which the default params use.
        QCOMPARE(m_backend.requestsTo("/functions/v1/get_knowledge_page_v1").first().rawQuery,
                 QStringLiteral("id=5&partner_id=232"));
        // Matches the logged text exactly as it is written, spelling included.
        QVERIFY(testsupport::capturedLines().contains("get knowledge page 5, partnerI_id 232"));
        QTRY_VERIFY(!browser.isSpinnerShown());
        QVERIFY(browser.pageView());
        QVERIFY(browser.isShareShown());
        // After a first item the tree starts hidden; toggling the list brings it back.
        browser.toggleList();
        QVERIFY(browser.isTreeShown());
    }

    // Three ways the first-item call can fail. A 201 whose JSON has "error" shows that field
    // exactly as given, with the markup untouched. A 404 shows the raw body. A 200 carrying an
    // array instead of an item object also shows the raw body.
    void firstItemFailureShowsTheDialog_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("201 with error") << 201 << QByteArray("{\"error\":\"Нет <b>доступа</b>\"}")
                                        << QStringLiteral("Нет <b>доступа</b>");
        QTest::newRow("404 text") << 404 << QByteArray("gone") << QStringLiteral("gone");
        QTest::newRow("200 no item") << 200 << QByteArray("[1,2]") << QStringLiteral("[1,2]");
    }
    void firstItemFailureShowsTheDialog()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        // Every row is served as application/json, even when the body is plain text or not an
        // object.
        FakeReply reply = FakeReply::text(body, status, "application/json");
        m_backend.setReply("/functions/v1/get_knowledge_page_v1", reply);
        KBPageParams params;
        params.pageId = 5;
        KBPageWidgetWidget browser(params);
        browser.show();
        // Exactly one notice: the page failure alone, with no list error beside it.
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.first().first, LibraryNotice::ErrorDialog);
        QCOMPARE(m_notices.first().second, shown);
        QTRY_VERIFY(!browser.isSpinnerShown());
        // A failed first item leaves the trail empty and the tree still hidden, just as it was
        // while the item was being asked for.
        QVERIFY(browser.model()->knowledgesStack.isEmpty());
        QVERIFY(!browser.isTreeShown());
    }

    // Default params open the top folder. The grid key is known before any answer arrives, and
    // Back is off while the trail is empty.
    void gridKeysAndSearchDebounce()
    {
        KBPageWidgetWidget browser(KBPageParams{});
        browser.show();
        QCOMPARE(browser.gridKey(), QStringLiteral("en/232/folder/top"));
        QVERIFY(!browser.isBackEnabled());
        QTRY_COMPARE(browser.shownCards().size(), 2);
        QTRY_COMPARE(browser.treeCells().size(), 2);
        m_backend.clearRequests();

        // Three edits in quick succession. The debounce should send only the last text, so exactly
        // one search request must reach the backend.
        browser.setSearchText("a");
        browser.setSearchText("ab");
        browser.setSearchText("abc");
        QTRY_COMPARE(browser.shownCards().size(), 1);
        QList<RecordedRequest> lists;
        // Only requests with a search text are collected, because the tree and grid may also fetch
        // plain lists during this time.
        for (const RecordedRequest &r : m_backend.requestsTo("/functions/v1/get_knowledges_v1"))
            if (!QJsonDocument::fromJson(r.body).object().value("search_query").toString().isEmpty())
                lists.append(r);
        QCOMPARE(lists.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(lists.first().body).object();
        QCOMPARE(body.value("search_query").toString(), QStringLiteral("abc"));
        // The search ran from the top folder, so the body names parent 0.
        QCOMPARE(body.value("parent_id").toInt(), 0);

        // A search for "17" is not folder 17, nor "null" the top list.
        browser.setSearchText("17");
        // The title comes from the search branch of listFor, which shows that "17" went out as
        // search text and was not taken as folder 17.
        QTRY_COMPARE(browser.shownCards().value(0).title(), QStringLiteral("Search 17"));
        const QString searchKey = browser.gridKey();
        browser.clearSearch();
        QTRY_COMPARE(browser.shownCards().size(), 2);
        // Index 1 of the top list is Folder 17. Opening it shows its one child, item 171.
        browser.openCard(browser.shownCards().at(1));
        QTRY_COMPARE(browser.shownCards().value(0).title(), QStringLiteral("In 17"));
        // The key for folder 17 must differ from the key for a search for "17"; if they were
        // equal, the cache would serve one list for the other.
        QVERIFY(browser.gridKey() != searchKey);
        // listFor answers an unknown search with an empty list. If "null" shared the top list's
        // key, the two cached cards would show instead of the not-found view.
        browser.setSearchText("null");
        QTRY_VERIFY(browser.isNotFoundShown());
        QCOMPARE(browser.shownCards().size(), 0);
    }

    // Keys that a run-together text made equal: partner 2325's tree and
    // partner 232's folder 5, a search for "5" and folder 5, a search for
    // "null" and the empty trail, a search holding the separator.
    void listKeysNeverCollide()
    {
        // The tree key, else the grid key, of a browser of `partner` with `trail` and `search`.
        const auto key = [](bool tree, qint64 partner, QList<KnowledgeItemStruct> trail, const QString &search) {
            // Each call builds a fresh browser for the given partner and writes the trail and
            // search straight into the model; keys are read from the model without a refresh.
            KBPageParams params;
            params.partnerId = partner;
            KBPageWidgetWidget browser(params);
            browser.model()->knowledgesStack = trail;
            browser.model()->searchText = search;
            return tree ? browser.treeKey() : browser.gridKey();
        };
        // Item 5 has no page_link, so it stands in the trail as a folder.
        const KnowledgeItemStruct five = record(item(5, "Five"));
        // Ten keys, including pairs that plain concatenation would merge. Examples: partner 23
        // searching "25" against partner 232 searching "5", and cell children of item 5 under
        // partner 232 and under partner 2325.
        const QStringList keys{key(true, 2325, {}, {}),      key(true, 232, {}, {}),
                               key(false, 232, {five}, {}),  key(false, 232, {}, "5"),
                               key(false, 232, {}, {}),      key(false, 232, {}, "null"),
                               key(false, 23, {}, "25"),     key(false, 232, {}, "5/tree"),
                               KBCellWidgetWidget::childrenKey("en", 232, 5),
                               KBCellWidgetWidget::childrenKey("en", 2325, 5)};
        // The set is as large as the list only if no two keys are equal.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }

    // Hidden, a failed list waits; shown again, it is asked at once.
    void failedListIsAskedAgainOnlyWhileShown()
    {
        // A short first pause lets retries come quickly within QTRY's default wait. The guard
        // resets the pause to its default even when a check fails.
        KnowledgeListPanel::setFirstPauseForTesting(20);
        const auto restore = qScopeGuard([] { KnowledgeListPanel::setFirstPauseForTesting(std::nullopt); });
        // Every list request fails with 503 until the handler is restored below.
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::error(503, "down"));
        KBPageWidgetWidget browser(KBPageParams{});
        browser.show();
        // Asked again by itself, the pause short.
        QTRY_VERIFY(m_backend.requestsTo("/functions/v1/get_knowledges_v1").size() >= 4);
        browser.hide();
        // A request already on its way when the page went lands first.
        QTest::qWait(100);
        // Counted after the wait, so a request that was already in flight when the page was hidden
        // is included.
        const qsizetype hidden = m_backend.requestsTo("/functions/v1/get_knowledges_v1").size();
        // Many first pauses: a hidden page that still asked would have by now.
        QTest::qWait(400);
        // While hidden, the count must not grow at all.
        QCOMPARE(m_backend.requestsTo("/functions/v1/get_knowledges_v1").size(), hidden);
        // A long pause now: only the showing asks within the wait below.
        KnowledgeListPanel::setFirstPauseForTesting(KnowledgeListPanel::kLongestPauseMs);
        m_backend.setHandler("/functions/v1/get_knowledges_v1", listFor);
        browser.show();
        QTRY_COMPARE(browser.shownCards().size(), 2);
        QTRY_COMPARE(browser.treeCells().size(), 2);
    }

    // The real dialog: closed by the operator, the failed lists are asked
    // again at once, not after their pause.
    void closingTheErrorDialogAsksAgainAtOnce()
    {
        // With no observer, the library opens the real error dialog. The guard installs the
        // recording observer again when the case ends.
        setLibraryNoticeObserverForTesting({});
        const auto restore = qScopeGuard([this] {
            setLibraryNoticeObserverForTesting([this](LibraryNotice kind, const QString &text) {
                m_notices.append({kind, text});
            });
        });
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::error(503, "down"));
        KBPageWidgetWidget browser(KBPageParams{});
        browser.resize(1000, 700);
        browser.show();
        // Waits until the error dialog for the failed list is open under the browser.
        QTRY_COMPARE(openLibraryDialogs(&browser).size(), 1);
        // Lists answer normally from now on, so the next ask after the click succeeds.
        m_backend.setHandler("/functions/v1/get_knowledges_v1", listFor);
        // The close control is found by its object name inside the open dialog.
        auto *close = openLibraryDialogs(&browser).first()->findChild<QWidget *>("KBErrorDialogClose");
        QVERIFY(close);
        // Clicked as an operator's click comes, from inside a running event
        // loop: there the dialog is deleted before its close callback runs.
        QEventLoop loop;
        // The zero-delay timer fires only once loop.exec() is running, so the click is delivered
        // from inside that loop.
        QTimer::singleShot(0, close, [close] { QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center()); });
        // The loop ends at the first request that reaches the backend after the click, or after
        // 2.5 s if none does.
        connect(&m_backend, &FakeBackend::requestReceived, &loop, &QEventLoop::quit);
        QTimer::singleShot(2500, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(openLibraryDialogs(&browser).isEmpty());
        // Well inside the first pause of 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(browser.shownCards().size(), 2, 2500);
        QTRY_COMPARE_WITH_TIMEOUT(browser.treeCells().size(), 2, 2500);
    }

    // A page left ends its lists' transfers (POSTs that change nothing):
    // the server sees their connections close, long before any time-out.
    void leftPageEndsItsLists()
    {
        // No reply is ever written, so each request keeps its connection open until the client
        // ends it.
        QTcpServer mute; // takes every request and never answers
        // QPointer turns null if a socket is destroyed; the final check counts a null pointer as
        // closed.
        QList<QPointer<QTcpSocket>> sockets;
        connect(&mute, &QTcpServer::newConnection, &mute, [&] {
            while (QTcpSocket *socket = mute.nextPendingConnection())
                sockets.append(socket);
        });
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        // Points the library at the mute server; the guard restores the answering backend even
        // when a check fails.
        QVLibraryValues::instance().backendUrl = QStringLiteral("http://127.0.0.1:%1").arg(mute.serverPort());
        const auto restore = qScopeGuard([this] { QVLibraryValues::instance().backendUrl = m_backend.baseUrl(); });
        // Heap-allocated so it can be destroyed while its two requests are still open.
        auto *browser = new KBPageWidgetWidget(KBPageParams{});
        browser->show();
        QTRY_COMPARE(sockets.size(), 2); // the tree and the grid
        for (const QPointer<QTcpSocket> &socket : std::as_const(sockets))
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        delete browser;
        // Every connection must end within 5 s of the deletion, which the server sees as a
        // disconnect.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(sockets.cbegin(), sockets.cend(),
                                             [](const QPointer<QTcpSocket> &socket) {
                                                 return !socket || socket->state() == QAbstractSocket::UnconnectedState;
                                             }),
                                 5000);
    }

    // Lists go two at a time: a third starts only once one before it has
    // ended, here because its asker went.
    void listsGoTwoAtATime()
    {
        QTcpServer mute;
        QStringList events;
        // Records each connection as "open" and each disconnect as "close", in the order they
        // happen.
        connect(&mute, &QTcpServer::newConnection, &mute, [&] {
            while (QTcpSocket *socket = mute.nextPendingConnection()) {
                events << QStringLiteral("open");
                connect(socket, &QTcpSocket::disconnected, &mute, [&] { events << QStringLiteral("close"); });
            }
        });
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        QVLibraryValues::instance().backendUrl = QStringLiteral("http://127.0.0.1:%1").arg(mute.serverPort());
        const auto restore = qScopeGuard([this] { QVLibraryValues::instance().backendUrl = m_backend.baseUrl(); });
        // Each asker is the context object for one request. Destroying it should end that request
        // and free its place for the waiting one.
        std::vector<std::unique_ptr<QObject>> askers;
        for (qint64 parent = 1; parent <= 3; ++parent) {
            askers.push_back(std::make_unique<QObject>());
            // Three lists, for parents 1 to 3 of partner 1, are asked through the shared app
            // state, each under its own key and asker. Their results are ignored.
            QVAppState::instance().knowledges(
                [parent](QObject *context, ApiCallCallback done) {
                    ServiceAPIGroup::getKnowledgesCall.call(QStringLiteral("en"), 1, {}, parent, QString(), context,
                                                            std::move(done), /*parseJson=*/false);
                },
                QString::number(parent), askers.back().get(), [](const KnowledgeList &) {});
        }
        // Only two of the three connections open.
        QTRY_COMPARE(events.count(QStringLiteral("open")), 2);
        // A call made after the three reaches a backend and comes back: a
        // third list sent with the first two would have connected by then.
        QObject context;
        bool answered = false;
        // The marker call goes to the answering backend, not the mute one.
        ApiManager::instance().makeApiCall({m_backend.baseUrl() + QStringLiteral("/marker"), QStringLiteral("marker")},
                                           &context, [&](const ApiCallResponse &) { answered = true; });
        QTRY_VERIFY(answered);
        // Still two after the marker's round trip: the third list is held back, not merely slow.
        QCOMPARE(events.count(QStringLiteral("open")), 2);
        // Destroying the first asker ends its request. That frees a place, so the third connection
        // opens, and the mute server sees exactly one close.
        askers.front().reset();
        QTRY_COMPARE(events.count(QStringLiteral("open")), 3);
        QTRY_COMPARE(events.count(QStringLiteral("close")), 1);
    }

    // A visit asks only for a list neither on its way nor shown: the lists
    // a page showed are shown again at once and asked no more.
    void revisitAsksNoShownListAgain()
    {
        const QString lists = QStringLiteral("/functions/v1/get_knowledges_v1");
        {
            // The scope destroys the first browser before counting. Its lists stay in the shared
            // cache.
            KBPageWidgetWidget first(KBPageParams{});
            first.show();
            QTRY_COMPARE(first.shownCards().size(), 2);
            QTRY_COMPARE(first.treeCells().size(), 2);
        }
        const qsizetype asked = m_backend.requestsTo(lists).size();
        // At least the tree's list and the grid's list.
        QVERIFY(asked >= 2);
        KBPageWidgetWidget again(KBPageParams{});
        again.show();
        // Checked without QTRY: on show, the grid is filled at once from the cache.
        QCOMPARE(again.shownCards().size(), 2);
        QTRY_COMPARE(again.treeCells().size(), 2);
        // The page's first frame has passed; a call made after it reaches the
        // backend after any list that frame asked for.
        QObject context;
        bool answered = false;
        ApiManager::instance().makeApiCall({m_backend.baseUrl() + QStringLiteral("/marker"), QStringLiteral("marker")},
                                           &context, [&](const ApiCallResponse &) { answered = true; });
        QTRY_VERIFY(answered);
        // The marker's answer came back with no new list request in between, so the second visit
        // asked for nothing.
        QCOMPARE(m_backend.requestsTo(lists).size(), asked);
        QCOMPARE(again.shownCards().size(), 2);
    }

    void backRemovesTheTopItem()
    {
        KBPageWidgetWidget browser(KBPageParams{});
        const KnowledgeItemStruct a = record(item(1, "A")), b = record(item(2, "B"));
        // A trail with A twice. Back must remove only the top entry, leaving {a, b} rather than
        // dropping every A.
        browser.model()->knowledgesStack = {a, b, a};
        browser.refresh();
        // The breadcrumb joins the trail's titles with " / ".
        QCOMPARE(browser.breadcrumbText(), QStringLiteral("A / B / A"));
        QVERIFY(browser.isBackEnabled());
        browser.back();
        QCOMPARE(browser.model()->knowledgesStack, QList<KnowledgeItemStruct>({a, b}));
        // The spinner shows while folder B's list is asked again, and goes once the answer lands.
        QVERIFY(browser.isSpinnerShown());
        QTRY_VERIFY(!browser.isSpinnerShown());
        KnowledgeItemStruct untitled = b;
        // An item with no title appears as empty text between separators, which gives the double
        // space in "A /  / B".
        untitled.titleValue.reset();
        browser.model()->knowledgesStack = {a, untitled, b};
        browser.refresh();
        QCOMPARE(browser.breadcrumbText(), QStringLiteral("A /  / B"));
    }

    void shareCopiesInRussian()
    {
        QVLibraryLanguage::instance()->setLocale("ru");
        KBPageWidgetWidget browser(KBPageParams{});
        // The item has a page_link, which is what makes Share appear.
        browser.model()->knowledgesStack = {record(item(17, "Page", kDocPrefix + "/p"))};
        browser.refresh();
        QVERIFY(browser.isShareShown());
        browser.share();
        // The copied link is the partner web address, then "/knowledge_base?id=", then the top
        // item's id (17 here).
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://partners.example/knowledge_base?id=17"));
        QCOMPARE(m_notices.size(), 1);
        // The confirmation is recorded as a notice and is in Russian, the locale set above.
        QCOMPARE(m_notices.first().second, QStringLiteral("Ссылка была скопирована в буфер обмена!"));
        KBPageParams wiki;
        // Params with showShare false hide Share even for a page item.
        wiki.showShare = false;
        browser.setParams(wiki);
        browser.refresh();
        QVERIFY(!browser.isShareShown());

        // No partner site set: no Share, and no link without its address.
        QVLibraryValues::instance().partnerWebAddress = QStringLiteral(" ");
        browser.setParams(KBPageParams{});
        browser.refresh();
        QVERIFY(!browser.isShareShown());
        QApplication::clipboard()->setText(QStringLiteral("before"));
        browser.share();
        // Share does nothing here: the clipboard keeps its old text and no second notice is
        // recorded.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(m_notices.size(), 1);
        // Restored by hand because QVLibraryValues is shared across cases.
        QVLibraryValues::instance().partnerWebAddress = QStringLiteral("https://partners.example");
    }

    // With the tree hidden the toggle's frame and glyph are both the error red;
    // with it shown, both the accent.
    void listToggleGlyphTakesTheFrameColour()
    {
        KBPageWidgetWidget browser(KBPageParams{});
        browser.resize(900, 600);
        // A page item in the trail; the test treats that as what puts the list toggle on screen.
        browser.model()->knowledgesStack = {record(item(17, "Page", kDocPrefix + "/p"))};
        browser.show();
        browser.refresh();
        auto *toggle = browser.findChild<QWidget *>("KBListToggle");
        QVERIFY(toggle && toggle->isVisible());
        // Counts pixels whose summed RGB distance from the colour is under 60, skipping a 4-pixel
        // border scaled by the device pixel ratio. For example, at ratio 2, 8 image pixels are
        // skipped on each edge.
        const auto glyphPixels = [toggle](const QColor &colour) {
            const QImage image = toggle->grab().toImage();
            const double dpr = image.devicePixelRatio();
            int count = 0;
            // Inside the 1 px frame.
            for (int y = int(4 * dpr); y < image.height() - int(4 * dpr); ++y)
                for (int x = int(4 * dpr); x < image.width() - int(4 * dpr); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                            qAbs(c.blue() - colour.blue()) < 60)
                        ++count;
                }
            return count;
        };
        // The accent comes from the default params; red is given as an ARGB literal.
        const QColor accent = KBPageParams{}.accentColor, red = QColor::fromRgba(0xFFE81134);
        // With the tree shown, more than 10 pixels match the accent and none match red.
        QVERIFY(glyphPixels(accent) > 10);
        QCOMPARE(glyphPixels(red), 0);
        // Hiding the tree swaps the colours: red appears and no accent pixel is left.
        browser.toggleList();
        QVERIFY(!browser.isTreeShown());
        QVERIFY2(glyphPixels(red) > 10, "the glyph is not red");
        QCOMPARE(glyphPixels(accent), 0);
    }

    void linkClicks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");       // backend function asked, "" for none
        QTest::addColumn<QByteArray>("reply");   // its answer: status then body
        QTest::addColumn<QString>("opened");     // address handed to the system, "" for none
        QTest::addColumn<QString>("alert");      // error alert text, "" for none
        QTest::addColumn<int>("stackSize");
        // Each row gives the clicked URL, the backend call it should trigger, that call's reply as
        // "status body", the address expected to open, the expected alert text, and the trail size
        // afterwards. Here the linked page 8 is pushed onto the trail, so the size is 2.
        QTest::newRow("document link") << kDocPrefix + "/Page-" + kHex + "?v=2" << "get_notion_content_v1"
                                       << QByteArray("200 {\"id\":8,\"title\":\"Next\",\"page_link\":\"x\"}") << ""
                                       << "" << 2;
        // No hex run in the link, so the request's page_id is "null". A 201 with an error alerts
        // "no" and the trail stays at 1.
        QTest::newRow("document failure") << kDocPrefix + "/Page" << "get_notion_content_v1"
                                          << QByteArray("201 {\"error\":\"no\"}") << "" << "no" << 1;
        // The internal file scheme goes to generate_private_file_link_v1. A 403 alerts with the
        // error text.
        QTest::newRow("private file denied") << "internal://notion-file/f1" << "generate_private_file_link_v1"
                                             << QByteArray("403 {\"error\":\"denied\"}") << "" << "denied" << 1;
        // A returned https link is handed to the opener.
        QTest::newRow("private file") << "internal://notion-file/f2" << "generate_private_file_link_v1"
                                      << QByteArray("200 {\"link\":\"https://files.example/f2\"}")
                                      << "https://files.example/f2" << "" << 1;
        // A reply without "link" gives the alert text "null".
        QTest::newRow("private file, no link") << "internal://notion-file/f3" << "generate_private_file_link_v1"
                                               << QByteArray("200 {\"url\":\"x\"}") << "" << "null" << 1;
        // A returned file: address is neither opened nor alerted.
        QTest::newRow("private file, file link") << "internal://notion-file/f4" << "generate_private_file_link_v1"
                                                 << QByteArray("200 {\"link\":\"file:///etc/passwd\"}") << "" << "" << 1;
        // An outside https address is opened exactly as clicked.
        QTest::newRow("outside") << "https://outside.example/a?b=1" << "" << QByteArray()
                                 << "https://outside.example/a?b=1" << "" << 1;
        // An anchor, a relative path, a script URL and a file URL each lead to no request, no
        // opening and no alert.
        QTest::newRow("anchor") << "#part" << "" << QByteArray() << "" << "" << 1;
        QTest::newRow("relative") << "other/page" << "" << QByteArray() << "" << "" << 1;
        QTest::newRow("script") << "javascript:alert(1)" << "" << QByteArray() << "" << "" << 1;
        QTest::newRow("file") << "file:///etc/passwd" << "" << QByteArray() << "" << "" << 1;
    }
    void linkClicks()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        QFETCH(QString, opened);
        QFETCH(QString, alert);
        QFETCH(int, stackSize);
        // Splits the row's reply at the first space. For "201 {\"error\":\"no\"}", the status is
        // 201 and the body is everything after the space.
        if (!path.isEmpty()) {
            const int space = int(reply.indexOf(' '));
            m_backend.setReply("/functions/v1/" + path,
                               FakeReply::text(reply.mid(space + 1), reply.left(space).toInt(), "application/json"));
        }
        KBPageWidgetWidget browser(KBPageParams{});
        // Top item 42 is the page the click happens on; document requests must name it as
        // parent_id.
        browser.model()->knowledgesStack = {record(item(42, "Top", kDocPrefix + "/top"))};
        browser.refresh();
        // Cleared after the refresh, so the first recorded request is the one the click caused.
        m_backend.clearRequests();
        bool done = false;
        // The callback runs once handling of the click ends, whichever route it took.
        browser.linkClicked(url, [&] { done = true; });
        QTRY_VERIFY(done);
        // At most one address is opened, and only in the rows that name one.
        QCOMPARE(m_opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(m_notices.isEmpty() ? QString() : m_notices.first().second, alert);
        QCOMPARE(browser.model()->knowledgesStack.size(), stackSize);
        QVERIFY(!browser.isSpinnerShown());
        if (path == "get_notion_content_v1") {
            const QJsonObject body =
                QJsonDocument::fromJson(m_backend.requestsTo("/functions/v1/" + path).first().body).object();
            // "null" is the text sent when the link carries no page id.
            QCOMPARE(body.value("page_id").toString(), url.contains(kHex) ? kHex : QStringLiteral("null"));
            QCOMPARE(body.value("parent_id").toInt(), 42);
            QCOMPARE(body.value("partner_id").toInt(), 232);
        }
    }

    void aClickInThePageOpensTheNextPage()
    {
        m_backend.setReply("/functions/v1/get_notion_content_v1", FakeReply::json(item(8, "Next", kDocPrefix + "/n")));
        QJsonObject top = item(42, "Top", kDocPrefix + "/top");
        // The anchor uses the same hex document link, so a click should go to
        // get_notion_content_v1 and open item 8.
        const QString html = "<html><body><a id='d' href='" + kDocPrefix + "/Page-" + kHex + "'>next</a></body></html>";
        top.insert("content_light", html);
        top.insert("content_dark", html);
        KBPageWidgetWidget browser(KBPageParams{});
        browser.resize(900, 600);
        browser.model()->knowledgesStack = {record(top)};
        browser.show();
        browser.refresh();
        const auto shownView = [&browser] { return qobject_cast<CustomWebViewWidget *>(browser.pageView()); };
        QTRY_VERIFY(shownView() && shownView()->page());
        QPointer<CustomWebViewWidget> first = shownView();
        // Clicks only after the page has set data-url on the anchor, allowing up to 10 s for the
        // web engine to load.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::evaluate(first->page(), "document.querySelector('#d').hasAttribute('data-url')")
                                     .toBool(),
                                 10000);
        testsupport::evaluate(first->page(), "document.querySelector('#d').click(); true");
        // The click replaces the view it came from.
        QTRY_COMPARE_WITH_TIMEOUT(browser.breadcrumbText(), QStringLiteral("Top / Next"), 10000);
        QTRY_VERIFY(first.isNull());
        QTRY_VERIFY(browser.pageView());
    }

    void treeTitleOpeningAPageEndsItsSpinner()
    {
        m_backend.setReply("/functions/v1/get_notion_content_v1",
                           FakeReply::json(item(11, "Child", kDocPrefix + "/child")));
        KBPageWidgetWidget browser(KBPageParams{});
        browser.show();
        QTRY_COMPARE(browser.treeCells().size(), 2);
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        // Opening page 11 from the tree shows the spinner at once. The done callback must fire
        // before the browser's wait timeout, which shows the answer ended the wait.
        browser.openTreeItem(record(item(11, "Child", kDocPrefix + "/child")), [&] { done = true; });
        QVERIFY(browser.isSpinnerShown());
        QTRY_VERIFY(done);
        QVERIFY(timer.elapsed() < KBPageWidgetWidget::kWaitTimeoutMs);
        QVERIFY(!browser.isSpinnerShown());
        QCOMPARE(browser.breadcrumbText(), QStringLiteral("Child"));
        // A child of a cell: the trail reads the parent, then the child.
        browser.openSubItem(record(item(1, "Основы")), record(item(11, "Child", kDocPrefix + "/child")));
        QTRY_COMPARE(browser.breadcrumbText(), QStringLiteral("Основы / Child"));
    }

    void cellsKeepStateAndShareTheCache()
    {
        KBPageWidgetWidget browser(KBPageParams{});
        browser.show();
        // The cells of the first frame's list: those built from a list still
        // held from an earlier browser go when the first frame empties the cache.
        QTRY_VERIFY(!m_backend.requestsTo("/functions/v1/get_knowledges_v1").isEmpty());
        QTRY_COMPARE(browser.treeCells().size(), 2);
        // QPointer, because a refresh may rebuild the cells.
        QPointer<KBCellWidgetWidget> first = browser.treeCells().first();
        // A cell starts closed and asks for its children once opened.
        QVERIFY(!first->model()->isExpanded);
        first->tapArrow();
        // Opening cell 1 asks for its children; listFor answers parent 1 with "Child".
        QTRY_VERIFY(first->shownChildren().has_value());
        QCOMPARE(first->shownChildren()->value(0).title(), QStringLiteral("Child"));
        // Total request count once the children are shown.
        const int asked = m_backend.requestCount();
        first->tapArrow();
        first->tapArrow();
        // Closing and opening again asks for nothing: the children are cached.
        QCOMPARE(m_backend.requestCount(), asked);
        // The fourth tap leaves the cell closed. The cell rebuilt by the refresh must also start
        // closed.
        first->tapArrow();
        browser.refresh();
        QVERIFY(!browser.treeCells().first()->model()->isExpanded);
        // Children keys read locale, partner, "children" and the item id.
        QCOMPARE(KBCellWidgetWidget::childrenKey("ru", 232, 15), QStringLiteral("ru/232/children/15"));
    }

    // 100,000 items on every list, the first titled with 10 MB, and a cap of
    // three: three cells, three cards, three rows of the one opened cell, one
    // row a pass; nothing past the cap decoded, no other cell's children asked.
    void bigListsDecodeAndBuildOnlyWhatIsShown()
    {
        // Built once per process: a list whose first title is 10,000,000 'T' characters, followed
        // by items 2 to 100000.
        static const QByteArray big = [] {
            QByteArray body = "[{\"id\":1,\"parent_id\":0,\"title\":\"" + QByteArray(10'000'000, 'T') + "\"}";
            for (int i = 2; i <= 100000; ++i)
                body += ",{\"id\":" + QByteArray::number(i) + ",\"parent_id\":0,\"title\":\"Item " + QByteArray::number(i)
                        + "\"}";
            return body + "]";
        }();
        m_backend.setHandler("/functions/v1/get_knowledges_v1",
                             [](const RecordedRequest &) { return FakeReply::text(big, 200, "application/json"); });
        // Caps each list at 3 entries and sets the pass budget to zero; with that budget each
        // timed pass adds one row, which the three passes below count.
        QVAppState::instance().setListCapForTesting(3);
        TimedPasses::setBudgetForTesting(std::chrono::milliseconds(0));
        const auto restore = qScopeGuard([] {
            QVAppState::instance().setListCapForTesting(std::nullopt);
            TimedPasses::setBudgetForTesting(std::nullopt);
        });
        // Parents of child-list requests only. The top lists send parent 0, which reads as false,
        // so they are skipped.
        const auto childLists = [this] {
            QList<qint64> parents;
            for (const RecordedRequest &r : m_backend.requestsTo("/functions/v1/get_knowledges_v1"))
                if (const qint64 parent = QJsonDocument::fromJson(r.body).object().value("parent_id").toInteger())
                    parents.append(parent);
            return parents;
        };
        testsupport::startCapturingConsole();
        KBPageWidgetWidget browser(KBPageParams{});
        browser.resize(1000, 700);
        browser.show();
        QTRY_COMPARE_WITH_TIMEOUT(browser.treeCells().size(), 3, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(browser.findChildren<KnowledgeCardWidget *>().size(), 3, 20000);
        QCOMPARE(browser.shownCards().size(), 3);
        // The 10 MB title is cut to kTitleChars in both the tree cell and the card.
        QCOMPARE(browser.treeCells().first()->item().title().size(), KnowledgeItemStruct::kTitleChars);
        QCOMPARE(browser.shownCards().first().title().size(), KnowledgeItemStruct::kTitleChars);
        // No cell has asked for its children before being opened.
        QCOMPARE(childLists(), QList<qint64>{});

        // The second cell is item 2.
        KBCellWidgetWidget *second = browser.treeCells().at(1);
        auto *rows = second->findChild<TimedPasses *>();
        QVERIFY(rows);
        QSignalSpy passes(rows, &TimedPasses::passEnded);
        second->tapArrow();
        QTRY_COMPARE_WITH_TIMEOUT(second->findChildren<ElidedText *>("KBCellChild").size(), 3, 20000);
        // Three rows took three passes, one row per pass.
        QCOMPARE(passes.count(), 3);
        QCOMPARE(second->shownChildren()->size(), 3);
        // Only item 2's children were asked for, and a refresh does not ask again.
        QCOMPARE(childLists(), QList<qint64>{2});
        browser.refresh();
        QCOMPARE(childLists(), QList<qint64>{2});
        testsupport::stopCapturingConsole();
        const QStringList lines = testsupport::capturedLines();
        // One log line per list reports what was left out: 100000 items with 3 kept.
        QVERIFY(lines.contains(qv::leftOutLine("Knowledge list", 100000, 3)));
        QVERIFY(lines.contains(qv::leftOutLine("Knowledge cards", 100000, 3)));
        QVERIFY(lines.contains(qv::leftOutLine("Knowledge items under 2", 100000, 3)));
    }

    // The tree and the grid, both longer than the browser, scroll under the
    // app style's red thumb.
    void longListsHaveTheThemedThumb()
    {
        // Forty items are enough to make both the tree and the grid taller than the 700-pixel
        // browser.
        m_backend.setHandler("/functions/v1/get_knowledges_v1", [](const RecordedRequest &) {
            QJsonArray items;
            for (int id = 1; id <= 40; ++id)
                items.append(item(id, QStringLiteral("Раздел %1").arg(id)));
            return FakeReply::json(items);
        });
        KBPageWidgetWidget browser(KBPageParams{});
        browser.resize(1000, 700);
        browser.show();
        QTRY_COMPARE(browser.treeCells().size(), 40);
        QTRY_COMPARE(browser.shownCards().size(), 40);
        QList<QScrollBar *> bars;
        // The lambda runs on each retry and collects the scroll bars afresh, until exactly two
        // (the tree's and the grid's) are visible with room to scroll.
        QTRY_VERIFY([&] {
            bars.clear();
            for (QScrollArea *area : browser.findChildren<QScrollArea *>())
                if (area->verticalScrollBar()->isVisible() && area->verticalScrollBar()->maximum() > 0)
                    bars.append(area->verticalScrollBar());
            return bars.size() == 2;
        }());
        for (QScrollBar *bar : bars)
            QCOMPARE(testsupport::thumbColour(bar), QuorvinStyle::scrollBarThumb());
    }

    // A list that failed says why in the error dialog; "No data found" is for
    // a list that arrived empty.
    void failedListShowsItsReason_data()
    {
        // Each row gives the list reply, a backend address to use instead (empty keeps m_backend),
        // and text the dialog must contain, compared without regard to case.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("shown"); // the dialog's text holds it
        const QString own = QString();
        QTest::newRow("503 with error") << FakeReply::error(503, "База знаний на обслуживании") << own
                                        << QStringLiteral("База знаний на обслуживании");
        QTest::newRow("502 text") << FakeReply::text("Bad gateway", 502, "text/plain") << own
                                  << QStringLiteral("Bad gateway");
        // A 200 whose body is an object, not an array.
        QTest::newRow("200 object") << FakeReply::json(QJsonObject{{"items", QJsonArray{}}}) << own
                                    << QStringLiteral("The knowledge list is no JSON array");
        // A 200 whose JSON is cut off mid-item.
        QTest::newRow("200 cut") << FakeReply::text("[{\"id\":1},{\"id\"", 200, "application/json") << own
                                 << QStringLiteral("The knowledge list is no valid JSON");
        // The backend address refuses the connection, so the dialog is expected to contain
        // "refused" instead of a server message.
        QTest::newRow("refused") << FakeReply::json(QJsonArray{}) << QStringLiteral("http://127.0.0.1:1")
                                 << QStringLiteral("refused");
    }
    void failedListShowsItsReason()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, backend);
        QFETCH(QString, shown);
        m_backend.setReply("/functions/v1/get_knowledges_v1", reply);
        auto &values = QVLibraryValues::instance();
        if (!backend.isEmpty())
            values.backendUrl = backend;
        // Puts the answering backend back even when a check fails.
        const auto restore = qScopeGuard([&values, this] { values.backendUrl = m_backend.baseUrl(); });
        KBPageWidgetWidget browser(KBPageParams{});
        browser.resize(1000, 700);
        // gridAnswered tells when the grid's list has come back, failed or not.
        QSignalSpy grid(&browser, &KBPageWidgetWidget::gridAnswered);
        browser.show();
        QTRY_VERIFY(!grid.isEmpty());
        // The tree's failure and the grid's failure each raise a notice, and every notice must
        // carry the reason.
        QTRY_VERIFY(m_notices.size() >= 2); // the tree's and the grid's
        for (const auto &[kind, text] : std::as_const(m_notices)) {
            QCOMPARE(kind, LibraryNotice::ErrorDialog);
            QVERIFY2(text.contains(shown, Qt::CaseInsensitive), qPrintable(text));
        }
        // A failure is not an empty list, so no not-found view is visible.
        QVERIFY(!browser.isNotFoundShown());
        for (const KBNoFoundWidgetWidget *notFound : browser.findChildren<KBNoFoundWidgetWidget *>())
            QVERIFY(!notFound->isVisibleTo(&browser));
        QVERIFY(browser.treeCells().isEmpty());
        QVERIFY(browser.shownCards().isEmpty());
    }

    void failedListShowsItsErrorAndIsNotAskedInALoop()
    {
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::error(500, "down"));
        KBPageWidgetWidget browser(KBPageParams{});
        browser.show();
        QTRY_VERIFY(!m_notices.isEmpty());
        // The dialog shows the reply's error text, "down".
        QCOMPARE(m_notices.first(), std::make_pair(LibraryNotice::ErrorDialog, QStringLiteral("down")));
        // From now on a list asked for again hangs, so a browser that asks on
        // its own can have at most one failed answer still on its way. The
        // follow-up of that answer is asked for before the second of two
        // sentinels asked for one after the other.
        m_backend.setHandler("/functions/v1/get_knowledges_v1", [](const RecordedRequest &request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            return body.value("search_query").toString() == "sentinel" ? FakeReply::error(500, "down")
                                                                       : FakeReply::hang();
        });
        // Posted events are delivered first, so anything already queued is sent before the count
        // is taken.
        QCoreApplication::sendPostedEvents();
        const int asked = m_backend.requestCount();
        for (int i = 0; i < 2; ++i) {
            // Each sentinel is a direct list call, answered with 500 and waited for in turn.
            const ApiCallResponse sentinel = waitForCall([](QObject *context, ApiCallCallback done) {
                ServiceAPIGroup::getKnowledgesCall.call("en", 232, {}, 0, "sentinel", context, std::move(done));
            });
            QCOMPARE(sentinel.statusCode, 500);
        }
        // Exactly the two sentinels arrived, so the browser did not keep asking for the failed
        // list in a loop.
        QCOMPARE(m_backend.requestCount(), asked + 2);
        // The failure was not kept: Home asks again and shows the list.
        m_backend.setHandler("/functions/v1/get_knowledges_v1", listFor);
        // Home asks for the top list again and shows it, so the failure was not kept.
        browser.home();
        QTRY_COMPARE(browser.shownCards().size(), 2);
    }

    // The tree's list, asked again once the cache let it go, fails: the
    // cells it showed stay, and nothing claims the tree failed.
    void failedRefreshKeepsTheShownList()
    {
        KBPageWidgetWidget browser(KBPageParams{});
        browser.show();
        QTRY_COMPARE(browser.treeCells().size(), 2);
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::error(503, "down"));
        // Drops only the tree's cached list; the grid's stays.
        QVAppState::instance().clearKnowledgesCacheKey(browser.treeKey());
        m_backend.clearRequests();
        testsupport::startCapturingConsole();
        browser.refresh();
        // The failed ask is only logged, with the reply's error text.
        QTRY_VERIFY(testsupport::capturedLines().contains("Knowledge list failed: down"));
        testsupport::stopCapturingConsole();
        // One request, the tree's. The cells it showed stay, and no notice is recorded.
        QCOMPARE(m_backend.requestsTo("/functions/v1/get_knowledges_v1").size(), 1);
        QCOMPARE(browser.treeCells().size(), 2);
        QVERIFY(m_notices.isEmpty());
    }

    void cardThenBackFetchesTheFolderAgain()
    {
        KBPageWidgetWidget browser(KBPageParams{});
        browser.show();
        QTRY_COMPARE(browser.shownCards().size(), 2);
        browser.openCard(browser.shownCards().at(1));
        QTRY_COMPARE(browser.shownCards().value(0).title(), QStringLiteral("In 17"));
        m_backend.clearRequests();
        browser.back();
        QTRY_COMPARE(browser.shownCards().size(), 2);
        // Back to the top folder sends a list request for parent 0, not a cached answer only.
        const auto lists = m_backend.requestsTo("/functions/v1/get_knowledges_v1");
        QVERIFY(std::any_of(lists.begin(), lists.end(), [](const RecordedRequest &r) {
            return QJsonDocument::fromJson(r.body).object().value("parent_id").toInt() == 0;
        }));
    }

    void errorDialogTilesOpenTheSupportLine_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("telegram");
        // The Russian locale opens the Russian bot; every other listed locale opens the
        // international one.
        QTest::newRow("ru") << "ru" << "https://t.me/product_bot";
        for (const char *locale : {"en", "de", "es", "zh_Hans", "pt"})
            QTest::newRow(locale) << QString::fromLatin1(locale) << "https://t.me/support_bot";
    }
    void errorDialogTilesOpenTheSupportLine()
    {
        QFETCH(QString, locale);
        QFETCH(QString, telegram);
        auto &values = QVLibraryValues::instance();
        values.whatsAppChat = QStringLiteral("https://wa.me/70000000000");
        values.telegramBotRu = QStringLiteral("https://t.me/product_bot");
        values.telegramBotInternational = QStringLiteral("https://t.me/support_bot");
        QVLibraryLanguage::instance()->setLocale(locale);
        // An empty message is shown as "-".
        KBErrorDialogWidget dialog{QString()};
        dialog.resize(400, 400);
        dialog.show();
        QCOMPARE(dialog.findChild<QLabel *>("KBErrorDialogText")->text(), QStringLiteral("-"));
        // The WhatsApp caption opens the chat just as its tile does, so the WhatsApp address is
        // expected twice.
        QTest::mouseClick(dialog.findChild<QWidget *>("TelegramTile"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QWidget *>("WhatsAppCaption"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QWidget *>("WhatsAppTile"), Qt::LeftButton);
        QCOMPARE(m_opened, QStringList({telegram, "https://wa.me/70000000000", "https://wa.me/70000000000"}));
    }

    // A support line without an address gets no tile; with none, no heading.
    void errorDialogShowsOnlyTilesWithAnAddress_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("whatsApp");
        QTest::addColumn<QString>("telegramRu");
        QTest::addColumn<QString>("telegramOther");
        QTest::addColumn<QStringList>("tiles");
        // A blank " " counts as no address. The Russian bot gets a tile only in the ru locale, and
        // the heading shows only when at least one tile does.
        QTest::newRow("fresh install") << "en" << "" << "" << "" << QStringList{};
        QTest::newRow("blank") << "ru" << " " << " " << "" << QStringList{};
        QTest::newRow("WhatsApp only") << "en" << "https://wa.me/1" << "" << "" << QStringList{"WhatsApp"};
        QTest::newRow("Russian bot, Russian") << "ru" << "" << "https://t.me/ru" << "" << QStringList{"Telegram"};
        QTest::newRow("Russian bot, English") << "en" << "" << "https://t.me/ru" << "" << QStringList{};
        QTest::newRow("both") << "de" << "https://wa.me/1" << "" << "https://t.me/int"
                              << QStringList{"WhatsApp", "Telegram"};
    }
    void errorDialogShowsOnlyTilesWithAnAddress()
    {
        QFETCH(QString, locale);
        QFETCH(QString, whatsApp);
        QFETCH(QString, telegramRu);
        QFETCH(QString, telegramOther);
        QFETCH(QStringList, tiles);
        auto &values = QVLibraryValues::instance();
        values.whatsAppChat = whatsApp;
        values.telegramBotRu = telegramRu;
        values.telegramBotInternational = telegramOther;
        QVLibraryLanguage::instance()->setLocale(locale);
        KBErrorDialogWidget dialog{QStringLiteral("gone")};
        dialog.resize(400, 400);
        dialog.show();
        QStringList shown;
        for (const char *name : {"WhatsApp", "Telegram"}) {
            // A tile is counted only if it exists and is visible.
            const auto *tile = dialog.findChild<QWidget *>(QLatin1String(name) + QLatin1String("Tile"));
            if (tile && tile->isVisible())
                shown.append(QLatin1String(name));
        }
        QCOMPARE(shown, tiles);
        QCOMPARE(dialog.findChild<QLabel *>("KBErrorDialogHeading")->isVisible(), !tiles.isEmpty());
        QCOMPARE(dialog.findChild<QLabel *>("KBErrorDialogText")->text(), QStringLiteral("gone"));
    }

    void cardPicturesComeFromTheWebOnly()
    {
        // An 8x8 red PNG, served by the backend as image/png.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        image.save(&buffer, "PNG");
        m_backend.setReply("/pic.png", FakeReply::text(png, 200, "image/png"));
        QJsonObject web = item(1, "Web");
        web.insert("image_url", m_backend.baseUrl() + "/pic.png");
        // A card whose image_url is on the answering backend fetches and shows the picture.
        KnowledgeCardWidget card(record(web), {});
        QTRY_VERIFY(card.hasPicture());
        QTemporaryDir folder;
        QFile local(folder.filePath("pic.png"));
        QVERIFY(local.open(QIODevice::WriteOnly) && local.write(png) == png.size());
        local.close();
        int round = 0;
        // Three addresses a card must refuse: a local file URL, a bare path, and a script URL.
        for (const QString &address : {QUrl::fromLocalFile(local.fileName()).toString(), QStringLiteral("/pic.png"),
                                       QStringLiteral("javascript:alert(1)")}) {
            QJsonObject other = item(2, "Other");
            other.insert("image_url", address);
            m_backend.clearRequests();
            KnowledgeCardWidget refused(record(other), {});
            // A web card made after it has its picture: a fetch by the refused
            // card, asked for first, would have reached the backend by then.
            QJsonObject later = item(3, "Later");
            // A distinct round query marks which card's request reached the backend.
            later.insert("image_url", m_backend.baseUrl() + "/pic.png?round=" + QString::number(++round));
            KnowledgeCardWidget after(record(later), {});
            QTRY_VERIFY(after.hasPicture());
            QVERIFY(!refused.hasPicture());
            // Only the later card's request arrived, so the refused card fetched nothing.
            QCOMPARE(m_backend.requestCount(), 1);
            QCOMPARE(m_backend.lastRequest().rawQuery, "round=" + QString::number(round));
        }
    }

    void routePageDefaults()
    {
        DemoKnowledgeBasePageWidget top;
        // The default page uses partner 232, shows Share, uses the dark theme, and has no first
        // page.
        QCOMPARE(top.browser()->params().partnerId, 232);
        QVERIFY(top.browser()->params().showShare);
        // The page is dark, so is the content it shows.
        QVERIFY(!top.browser()->params().isLightTheme);
        QVERIFY(!top.browser()->params().pageId);
        m_backend.setReply("/functions/v1/get_knowledge_page_v1", FakeReply::json(item(5, "Five")));
        // Page 5 for partner 17; the request's query carries both values.
        DemoKnowledgeBasePageWidget page(5, 17);
        page.show();
        QTRY_COMPARE(page.browser()->breadcrumbText(), QStringLiteral("Five"));
        QCOMPARE(m_backend.requestsTo("/functions/v1/get_knowledge_page_v1").last().rawQuery,
                 QStringLiteral("id=5&partner_id=17"));
        // The library's language follows the host: the next build asks in Russian.
        QVLibraryLanguage::instance()->setLocale("ru");
        // Keys read the locale when asked, so after the switch the tree key begins with "ru".
        QCOMPARE(page.browser()->treeKey(), QStringLiteral("ru/17/tree"));
    }

    // A backend that never answers, on its own port: its open requests take
    // none of the connections the other backend's answers need.
    void leavingMidRequestTouchesNothing()
    {
        auto &values = QVLibraryValues::instance();
        // The silent backend takes the page request and never answers it.
        values.backendUrl = m_silent.baseUrl();
        KBPageParams params;
        params.pageId = 3;
        auto *browser = new KBPageWidgetWidget(params);
        browser->show();
        QTRY_VERIFY(!m_silent.requestsTo("/functions/v1/get_knowledge_page_v1").isEmpty());
        bool waited = false;
        // The waiter is never called: deleting the browser mid-request must not run its callbacks.
        browser->waitForApiRequestCompleted([&] { waited = true; });
        delete browser;
        values.backendUrl = m_backend.baseUrl();
        // A new browser gets its own answers from the shared cache.
        KBPageWidgetWidget next(KBPageParams{});
        next.show();
        QTRY_COMPARE(next.shownCards().size(), 2);
        QVERIFY(!waited);
    }

    void homeEndsAtTheTimeOutWithoutAnAnswer()
    {
        KBPageWidgetWidget browser(KBPageParams{});
        // The wait ends 300 ms after an unanswered ask.
        browser.setWaitTimeoutForTesting(300);
        browser.show();
        QTRY_COMPARE(browser.shownCards().size(), 2);
        // Home's list request now goes to the silent backend and gets no answer.
        QVLibraryValues::instance().backendUrl = m_silent.baseUrl();
        browser.model()->knowledgesStack = {record(item(17, "Folder 17"))};
        // Home empties the trail right away. The spinner shows and goes at the 300 ms timeout,
        // with no answer.
        browser.home();
        QVERIFY(browser.isSpinnerShown());
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isSpinnerShown(), 3000);
        QVERIFY(browser.model()->knowledgesStack.isEmpty());
        QVLibraryValues::instance().backendUrl = m_backend.baseUrl();
    }

private:
    // Answers through its handlers and set replies; backendUrl points here outside the cases that
    // switch it.
    FakeBackend m_backend;
    // Hangs on the list and page calls.
    FakeBackend m_silent;
    // Notices in the order they came, as kind and text.
    QList<std::pair<LibraryNotice, QString>> m_notices;
    // Addresses the library asked to open, in order.
    QStringList m_opened;
};

// Generates main(), which creates a QApplication and runs every private slot of TestKbBrowser.
QTEST_MAIN(TestKbBrowser)
#include "test_kb_browser.moc"
