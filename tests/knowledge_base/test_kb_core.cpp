// The knowledge base's request cache, item record, backend calls and texts,
// against a fake backend on 127.0.0.1.
#include "knowledge_base_oijrvm/backend/api_requests/service_api_group.h"
#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"
#include "knowledge_base_oijrvm/custom_code/knowledge_list_panel.h"
#include "knowledge_base_oijrvm/custom_code/library_functions.h"
#include "knowledge_base_oijrvm/quorvin/future_request_manager.h"
#include "knowledge_base_oijrvm/quorvin/library_app_state.h"
#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "tests/knowledge_base/kb_call.h"
#include "tests/support/console_capture.h"
#include "qv_commons/http_fetch.h"
#include "tests/support/fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace knowledge_base_oijrvm;
using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

// A request function over a fake that answers when told to.
struct ManualRequests
{
    // Counts each call of the request function, so it shows how many asks really reached the fake
    // rather than being served from or joined to a cache entry; the tests compare it after every
    // step.
    int started = 0;
    // Each request's deliver callback, kept in start order; calling one plays the backend
    // answering that request with the given value, and tests call them out of order to stage late
    // answers.
    QList<std::function<void(const int &)>> pending;
    // QPointer turns null once its object is deleted, which lets a test see whether the cache has
    // let a request's context go.
    QList<QPointer<QObject>> contexts;  // each request's own
    // The lambda captures this, so the ManualRequests must outlive every cache still holding a
    // request made through it.
    FutureRequestManager<int>::RequestFn fn()
    {
        return [this](QObject *context, FutureRequestManager<int>::Deliver done) {
            ++started;
            pending.append(std::move(done));
            contexts.append(context);
        };
    }
};

} // namespace

// One fake backend serves every slot; replies set in one slot stay set for the slots after it,
// since QTest runs them in declaration order.
class TestKbCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The backend must listen before its base URL can be read and written into the shared
        // values.
        QVERIFY(m_backend.start());
        // The library values are a process-wide singleton, so pointing them at the fake here
        // serves every call made by later slots.
        auto &values = QVLibraryValues::instance();
        values.backendUrl = m_backend.baseUrl();
        // callsSendTheirRequests expects this key back as "Bearer anon-jwt" in the Authorization
        // header and the next one verbatim in Api-Key.
        values.anonKey = QStringLiteral("anon-jwt");
        values.apiKey = QStringLiteral("fnkey123ABCD");
    }

    // A failed list's next try: a few seconds, doubling, never past a minute.
    void retryPauseGrowsToAMinute_data()
    {
        // Rows trace 5000 ms doubled per failure: 1 gives 5000, 2 gives 10000, 4 gives 40000; 5
        // would be 80000 but is held at 60000, and 1440 failures checks that the cap holds for a
        // count whose raw doubling is far beyond any int.
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("pause");
        QTest::newRow("first") << 1 << 5000;
        QTest::newRow("second") << 2 << 10000;
        QTest::newRow("fourth") << 4 << 40000;
        QTest::newRow("fifth") << 5 << 60000;
        QTest::newRow("a day of them") << 1440 << 60000;
    }
    void retryPauseGrowsToAMinute()
    {
        QFETCH(int, failures);
        QFETCH(int, pause);
        // pauseAfter is called on the type, so no panel has to be built.
        QCOMPARE(KnowledgeListPanel::pauseAfter(failures), pause);
    }

    void cacheEvictsOldestFirstAndKeepsHeldKeys()
    {
        // Room for ten keys, so the eleventh distinct key is the first to push one out.
        FutureRequestManager<int> cache(10);
        ManualRequests requests;
        QObject context;
        // Ten distinct keys fill the cache exactly; none is cached yet, so each starts its own
        // request.
        for (int i = 0; i < 10; ++i)
            cache.performRequest(QStringLiteral("k%1").arg(i), requests.fn(), &context, [](const int &) {});
        // Answering every request turns all ten entries into stored values before the eviction
        // checks.
        for (auto &p : requests.pending)
            p(1);
        // Reading k0 does not make it newer.
        int read = 0;
        // A stored key answers at once: read is already 1 on the next line and no eleventh request
        // starts.
        cache.performRequest(QStringLiteral("k0"), requests.fn(), &context, [&](const int &v) { read = v; });
        QCOMPARE(read, 1);
        QCOMPARE(requests.started, 10);
        // A held key evicts nothing; an eleventh key evicts k0.
        cache.performRequest(QStringLiteral("k5"), requests.fn(), &context, [](const int &) {});
        // k5 is already held, so the size stays at ten and no key leaves.
        QCOMPARE(cache.keys().size(), 10);
        // k10 is new; the entry that leaves is k0, the first inserted, even though it was read
        // most recently, so reads do not refresh an entry's age.
        cache.performRequest(QStringLiteral("k10"), requests.fn(), &context, [](const int &) {});
        QVERIFY(!cache.contains(QStringLiteral("k0")));
        // keys() lists entries oldest first, so with k0 gone k1 heads the list.
        QCOMPARE(cache.keys().first(), QStringLiteral("k1"));
        cache.performRequest(QStringLiteral("k0"), requests.fn(), &context, [](const int &) {});
        // Twelve: ten at the start, one for k10 and one for k0, which had to be fetched anew after
        // eviction.
        QCOMPARE(requests.started, 12);
    }

    void cacheSharesOneRequestAndNamesTheEmptyKey()
    {
        FutureRequestManager<int> cache(10);
        ManualRequests requests;
        QObject context;
        QList<int> answers;
        // The empty key and kDefaultKey name the same entry, so the second ask joins the first
        // request instead of starting another.
        cache.performRequest(QString(), requests.fn(), &context, [&](const int &v) { answers << v; });
        cache.performRequest(FutureRequestManager<int>::kDefaultKey, requests.fn(), &context,
                             [&](const int &v) { answers << v; });
        QCOMPARE(requests.started, 1);
        {
            // An asker that is gone gets nothing and breaks nothing.
            QObject gone;
            // The context is destroyed at the end of this block, before the answer arrives, so its
            // callback never adds -1.
            cache.performRequest(QString(), requests.fn(), &gone, [&](const int &) { answers << -1; });
        }
        // One answer reaches both live askers, in the order they asked.
        requests.pending.first()(7);
        QCOMPARE(answers, QList<int>({7, 7}));
        // Clearing by the empty key removes the default entry, leaving nothing.
        cache.clearRequest(QString());
        QVERIFY(cache.keys().isEmpty());
        // Clearing a key that is not present must leave the cache as it is.
        cache.clearRequest(QStringLiteral("missing"));
        cache.clear();
        QVERIFY(cache.keys().isEmpty());
    }

    void failedAnswerReachesAllThenIsDropped()
    {
        // The second argument decides which answers are kept; here a negative value counts as
        // failed.
        FutureRequestManager<int> cache(10, [](const int &v) { return v >= 0; });
        ManualRequests requests;
        QObject context;
        QList<int> answers;
        // Two asks for one key share one request.
        for (int i = 0; i < 2; ++i)
            cache.performRequest(QStringLiteral("en232null"), requests.fn(), &context,
                                 [&](const int &v) { answers << v; });
        // takeFirst removes this callback, so the next takeFirst below reaches the second request.
        requests.pending.takeFirst()(-1);
        // A failed answer still goes to every waiting asker.
        QCOMPARE(answers, QList<int>({-1, -1}));
        // The predicate rejected -1, so no entry stays behind.
        QVERIFY(!cache.contains(QStringLiteral("en232null")));
        // Nothing asks again by itself; the next ask fetches anew.
        QCOMPARE(requests.started, 1);
        cache.performRequest(QStringLiteral("en232null"), requests.fn(), &context, [&](const int &v) { answers << v; });
        // With no entry left, this ask starts a second request.
        QCOMPARE(requests.started, 2);
        requests.pending.takeFirst()(3);
        // 3 passes the predicate, so this answer is stored.
        QVERIFY(cache.contains(QStringLiteral("en232null")));
    }

    void evictedPendingKeyStillAnswersItsAskers()
    {
        // Room for one key, so asking for b pushes out a while a's request is still pending.
        FutureRequestManager<int> cache(1);
        ManualRequests requests;
        QObject context;
        int first = 0;
        cache.performRequest(QStringLiteral("a"), requests.fn(), &context, [&](const int &v) { first = v; });
        cache.performRequest(QStringLiteral("b"), requests.fn(), &context, [](const int &) {});
        // The first request answers after its key was evicted, and its asker still gets the value.
        requests.pending.first()(9);
        QCOMPARE(first, 9);
    }

    // The cache emptied while a list is asked for (the browser's first frame),
    // then the same list asked again: the old request's late failure reaches
    // only those who did not ask again, never over the new answer.
    void askedAgainWaitsForTheNewRequestOnly()
    {
        // Negative answers count as failures, as in failedAnswerReachesAllThenIsDropped.
        FutureRequestManager<int> cache(10, [](const int &v) { return v >= 0; });
        ManualRequests requests;
        QObject browser, other;
        QList<int> shown, otherShown;
        cache.performRequest(QStringLiteral("en232"), requests.fn(), &browser, [&](const int &v) { shown << v; });
        cache.performRequest(QStringLiteral("en232"), requests.fn(), &other, [&](const int &v) { otherShown << v; });
        // Emptying drops the entry while request 0 is still out, with two askers waiting on it.
        cache.clear();
        // Only the browser asks again; the cache holds nothing, so request 1 starts.
        cache.performRequest(QStringLiteral("en232"), requests.fn(), &browser, [&](const int &v) { shown << v; });
        QCOMPARE(requests.started, 2);
        // The new request answers first with 200.
        requests.pending.at(1)(200);
        // The old request then fails; the browser now waits only on its second ask, so just the
        // other asker sees -1.
        requests.pending.at(0)(-1);
        QCOMPARE(shown, QList<int>{200});
        QCOMPARE(otherShown, QList<int>{-1});
        // The late failure leaves the new entry from request 1 in place.
        QVERIFY(cache.contains(QStringLiteral("en232")));
    }

    // The page's first frame empties the cache and asks its lists again: the
    // old requests nobody waits for any more let their context go (which ends
    // a backend call bound to it); one another asker still waits for keeps it.
    void droppedRequestNobodyWaitsForLetsItsContextGo()
    {
        // No predicate: every answer counts as valid here.
        FutureRequestManager<int> cache(10);
        ManualRequests requests;
        QObject browser, other;
        int otherShown = 0;
        cache.performRequest(QStringLiteral("tree"), requests.fn(), &browser, [](const int &) {});
        cache.performRequest(QStringLiteral("grid"), requests.fn(), &browser, [](const int &) {});
        // Two askers share request 1 for grid; only request 0 is tree's.
        cache.performRequest(QStringLiteral("grid"), requests.fn(), &other, [&](const int &v) { otherShown = v; });
        cache.clear();
        // Flushes deferred deletions so the next check sees whether clearing alone released
        // anything.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clearing alone, even with deferred deletions flushed, leaves both old contexts alive.
        QVERIFY(requests.contexts.at(0) && requests.contexts.at(1));
        cache.performRequest(QStringLiteral("tree"), requests.fn(), &browser, [](const int &) {});
        cache.performRequest(QStringLiteral("grid"), requests.fn(), &browser, [](const int &) {});
        // Requests 2 and 3 are the fresh asks; 0 and 1 are still out.
        QCOMPARE(requests.started, 4);
        // QTRY spins the event loop until the check passes, so a release done through a queued
        // step still shows; tree's old request now has no asker left.
        QTRY_VERIFY(!requests.contexts.at(0));
        // Grid's old request is still awaited by other, so its context stays.
        QVERIFY(requests.contexts.at(1));
        QVERIFY(requests.contexts.at(2) && requests.contexts.at(3));
        // Each request has its own context, so letting one go cannot end another.
        QVERIFY(requests.contexts.at(2) != requests.contexts.at(3));
        // The kept old grid request still delivers to the asker that never asked again.
        requests.pending.at(1)(7);
        QCOMPARE(otherShown, 7);
    }

    // A thread kept busy past the stall window and the call's deadline (a web
    // engine starting under load) is no silent backend: Qt sends the request
    // only once this thread runs again, and the list still arrives.
    void busyThreadIsNoSilentBackend()
    {
        // Both windows are 2000 ms, well under the 3500 ms sleep below.
        qv::HttpFetch::setStallWindowForTesting(2000);
        ApiManager::instance().setCallDeadline(2000);
        // The guard restores both settings when the slot returns, also on an early return from a
        // failed check.
        const auto restore = qScopeGuard([] {
            qv::HttpFetch::setStallWindowForTesting(0);
            ApiManager::instance().setCallDeadline(ApiManager::defaultCallDeadlineMs);
        });
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::json(QJsonArray{QJsonObject{{"id", 1}}}));
        QObject context;
        std::optional<ApiCallResponse> answer;
        // Arguments in order: language "en", partner 232, no tags, parent 0, empty search.
        ServiceAPIGroup::getKnowledgesCall.call("en", 232, {}, 0, QString(), &context,
                                                [&](const ApiCallResponse &r) { answer = r; });
        // Sleeping blocks this thread's event loop, so nothing is sent and no timer runs for 3.5
        // s, past both the stall window and the deadline.
        QThread::msleep(3500);
        // Events run again here for up to ten seconds, letting the request go out and the reply
        // come back.
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        // The error text is printed only if the call did not succeed.
        QVERIFY2(answer->succeeded(), qPrintable(answer->error));
    }

    void itemRecordReadsAndRejects_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("id");
        // A float with no fractional part is accepted as id 5.
        QTest::newRow("whole float id") << QByteArray(R"({"id": 5.0, "title": "Шейдеры"})") << true << qint64(5);
        // A text id is rejected even when it holds digits.
        QTest::newRow("text id") << QByteArray(R"({"id": "5"})") << false << qint64(0);
        QTest::newRow("fractional parent") << QByteArray(R"({"id": 1, "parent_id": 1.5})") << false << qint64(0);
        QTest::newRow("number title") << QByteArray(R"({"id": 1, "title": 3})") << false << qint64(0);
        // Null fields are accepted and read as unset, so id() gives 0.
        QTest::newRow("null fields") << QByteArray(R"({"id": null, "title": null})") << true << qint64(0);
        // An empty map is accepted, all fields unset.
        QTest::newRow("empty map") << QByteArray("{}") << true << qint64(0);
        // Only a JSON object can be an item; an array and a string are rejected.
        QTest::newRow("list") << QByteArray("[1]") << false << qint64(0);
        QTest::newRow("text") << QByteArray(R"("")") << false << qint64(0);
    }
    void itemRecordReadsAndRejects()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(qint64, id);
        // Wrapping the row in brackets lets every row, the bare string included, reach
        // maybeFromMap as a QJsonValue through one parse.
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().first();
        const auto item = KnowledgeItemStruct::maybeFromMap(value);
        QCOMPARE(item.has_value(), accepted);
        // The id is checked only for accepted rows; rejected rows carry an unused 0.
        if (item)
            QCOMPARE(item->id(), id);
    }

    void itemRecordMapEqualityAndList()
    {
        KnowledgeItemStruct a;
        a.idValue = 7;
        a.titleValue = QStringLiteral("A");
        // toMap lists only the set fields, id before title, so this record gives exactly two.
        const OrderedJsonFields map = a.toMap();
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.at(0).first, QStringLiteral("id"));
        QCOMPARE(map.at(1).first, QStringLiteral("title"));
        // toString wraps compact JSON of the map in the type's name.
        QCOMPARE(a.toString(), QStringLiteral(R"(KnowledgeItemStruct({"id":7,"title":"A"}))"));

        KnowledgeItemStruct none = a, empty = a;
        // An unset title and an empty title compare equal.
        none.titleValue.reset();
        empty.titleValue = QString();
        QCOMPARE(none, empty);
        // Equal records must hash alike for QHash, so the hash also treats them as one.
        QCOMPARE(qHash(none), qHash(empty));
        QVERIFY(a != none);

        // A wrong element is dropped with a console line; the rest stay in order.
        testsupport::startCapturingConsole();
        const auto list = KnowledgeItemStruct::listFromAnswer(
            QJsonDocument::fromJson(R"([{"id":1},{"id":"x"},"s",{"id":3}])").array());
        testsupport::stopCapturingConsole();
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(1).id(), 3);
        QVERIFY(testsupport::capturedLines().join('\n').contains("Knowledge item dropped"));
        // An object answer is no list, and neither is a missing answer.
        QVERIFY(!KnowledgeItemStruct::listFromAnswer(QJsonObject{{"error", "x"}}));
        QVERIFY(!KnowledgeItemStruct::listFromAnswer(std::nullopt));
    }

    // A list read from its body: one JSON array and nothing else, only its
    // head decoded, the rest walked to its end and counted.
    void listFromBodyReadsOnlyItsHead_data()
    {
        QTest::addColumn<QByteArray>("body");
        // How many items to decode; -1 decodes all of them.
        QTest::addColumn<int>("most");
        QTest::addColumn<QList<qint64>>("ids");
        // How many elements the whole array holds, decoded or not.
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("failure"); // "" for a list, else a part of the reason
        const QString broken = QStringLiteral("no valid JSON");
        // Builds an array of count copies of one element.
        const auto items = [](int count, const QByteArray &item) {
            QByteArray body = "[" + item;
            for (int i = 1; i < count; ++i)
                body += "," + item;
            return body + "]";
        };
        // Whitespace around the array is allowed; -1 decodes both items.
        QTest::newRow("whole") << QByteArray(" [{\"id\":1},{\"id\":2}] \n") << -1 << QList<qint64>{1, 2} << 2 << "";
        // Only two of four are decoded, yet all four are counted.
        QTest::newRow("head") << QByteArray("[{\"id\":1},{\"id\":2},{\"id\":3},{\"id\":4}]") << 2
                              << QList<qint64>{1, 2} << 4 << "";
        // Asking for none still counts the single element.
        QTest::newRow("none asked") << QByteArray("[{\"id\":1}]") << 0 << QList<qint64>{} << 1 << "";
        // Commas and brackets inside strings, an escaped quote included, are not structure: three
        // elements, not more.
        QTest::newRow("brackets in texts") << QByteArray("[{\"id\":1,\"title\":\"a,]}b\"},{\"id\":2,\"title\":\"\\\"[,\"},{\"id\":3}]")
                                           << 2 << QList<qint64>{1, 2} << 3 << "";
        // Nested arrays and objects count as one element each.
        QTest::newRow("nested") << QByteArray("[{\"id\":1,\"x\":[1,[2,{\"y\":null}]]},{\"id\":2,\"z\":{\"a\":[true]}}]")
                                << 1 << QList<qint64>{1} << 2 << "";
        // Elements that are not objects count toward the total of 5 but decode to nothing; only
        // {"id":5} gives an item.
        QTest::newRow("no objects") << QByteArray("[1,\"s\",null,[],{\"id\":5}]") << -1 << QList<qint64>{5} << 5 << "";
        QTest::newRow("empty") << QByteArray("[ ]") << 5 << QList<qint64>{} << 0 << "";
        // 300000 elements are counted while only three are decoded.
        QTest::newRow("huge count") << items(300000, "{\"id\":7}") << 3 << QList<qint64>{7, 7, 7} << 300000 << "";
        // The head is complete, yet a cut body fails as a whole.
        QTest::newRow("cut") << QByteArray("[{\"id\":1},{\"id\":2},{\"id\"") << 1 << QList<qint64>{} << 0 << broken;
        QTest::newRow("cut after an element") << QByteArray("[{\"id\":1},{\"id\":2},") << 1 << QList<qint64>{} << 0 << broken;
        QTest::newRow("unclosed") << QByteArray("[{\"id\":1},{\"id\":2}") << 1 << QList<qint64>{} << 0 << broken;
        QTest::newRow("unbalanced") << QByteArray("[{\"id\":1},{\"id\":2]") << 1 << QList<qint64>{} << 0 << broken;
        // An object closed twice fails even with -1 asked.
        QTest::newRow("object closed twice") << QByteArray("[{\"id\":1}}") << -1 << QList<qint64>{} << 0 << broken;
        // chopped removes the closing bracket, so 200 items are followed by 100000 bare commas and
        // then the bracket.
        QTest::newRow("items then bare commas") << items(200, "{\"id\":1}").chopped(1) + QByteArray(100000, ',') + "]"
                                                << 200 << QList<qint64>{} << 0 << broken;
        // A break after the head still rejects the list, so the tail is checked as well as
        // counted.
        QTest::newRow("broken past the head") << QByteArray("[{\"id\":1},{\"id\" 2},{\"id\":3}]") << 1
                                              << QList<qint64>{} << 0 << broken;
        QTest::newRow("bad escape past the head") << QByteArray("[{\"id\":1},{\"title\":\"\\x\"}]") << 1
                                                  << QList<qint64>{} << 0 << broken;
        QTest::newRow("bad atom past the head") << QByteArray("[{\"id\":1},{\"a\":nul}]") << 1 << QList<qint64>{} << 0
                                                << broken;
        // A trailing comma inside the head's object fails.
        QTest::newRow("bad head") << QByteArray("[{\"id\":1,},{\"id\":2}]") << 1 << QList<qint64>{} << 0 << broken;
        // 0xff cannot start a UTF-8 sequence, so the body is rejected.
        QTest::newRow("not UTF-8") << QByteArray("[{\"id\":1,\"title\":\"\xff\"}]") << 1 << QList<qint64>{} << 0 << broken;
        // One hundred nested arrays, balanced, are still rejected.
        QTest::newRow("nested too deep") << QByteArray(100, '[') + QByteArray(100, ']') << 1 << QList<qint64>{} << 0
                                         << broken;
        const QString more = QStringLiteral("more after its end");
        // Trailing text after the array fails as broken JSON, while a second value or an extra
        // bracket fails with the "more after its end" reason.
        QTest::newRow("trailing junk") << QByteArray("[{\"id\":1}] x") << 1 << QList<qint64>{} << 0 << broken;
        QTest::newRow("a second array") << QByteArray("[{\"id\":1}] [2]") << 1 << QList<qint64>{} << 0 << more;
        QTest::newRow("closed twice") << QByteArray("[{\"id\":1}]]") << 1 << QList<qint64>{} << 0 << more;
        // A top-level object or string, even one that spells an array, is no array.
        QTest::newRow("object") << QByteArray("{\"error\":\"x\"}") << 1 << QList<qint64>{} << 0 << "no JSON array";
        QTest::newRow("text") << QByteArray("\"[1]\"") << 1 << QList<qint64>{} << 0 << "no JSON array";
        QTest::newRow("nothing") << QByteArray(" ") << 1 << QList<qint64>{} << 0 << broken;
    }
    void listFromBodyReadsOnlyItsHead()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, most);
        QFETCH(QList<qint64>, ids);
        QFETCH(int, total);
        QFETCH(QString, failure);
        // Whole, and read in windows that cut it everywhere: the same verdict.
        for (const qsizetype window : {qsizetype(0), qsizetype(1), qsizetype(5), qsizetype(16), qsizetype(100), qsizetype(4096), qsizetype(16384)}) {
            // The window is set on the type, so it is reset right after the call, before any check
            // can return early.
            KnowledgeItemStruct::setWindowForTesting(window);
            const QByteArray how = "window " + QByteArray::number(window);
            // Starting at -1 makes a call that never writes the count fail the total check, even
            // for an empty list.
            qsizetype counted = -1;
            QString error;
            const auto list = KnowledgeItemStruct::listFromBody(body, most, &counted, &error);
            KnowledgeItemStruct::setWindowForTesting(0);
            // Failing rows check only the verdict and the reason; the count is not compared.
            if (!failure.isEmpty()) {
                QVERIFY2(!list, how);
                QVERIFY2(error.contains(failure), qPrintable(how + ": " + error));
                continue;
            }
            QVERIFY2(list, qPrintable(how + ": " + error));
            QList<qint64> read;
            for (const KnowledgeItemStruct &item : *list)
                read.append(item.id());
            QCOMPARE(read, ids);
            QCOMPARE(counted, qsizetype(total));
        }
    }

    // A list in another charset is read from its body as a UTF-8 one is: the
    // texts right, the whole list counted, only the head decoded; one that
    // does not decode in its charset is no list.
    void listInAnotherCharset_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<int>("total"); // -1: no list
        // The single byte 0xe9 is é in ISO-8859-1 and is no valid UTF-8 sequence on its own.
        const QByteArray latin1 = "[{\"id\":1,\"title\":\"Caf\xe9\"},{\"id\":2},{\"id\":3}]";
        QTest::newRow("ISO-8859-1") << latin1 << QByteArray("application/json; charset=ISO-8859-1")
                                    << QStringLiteral("Caf\u00e9") << 3;
        // The charset name may be quoted and spelled "latin1".
        QTest::newRow("quoted charset") << latin1 << QByteArray("application/json; charset=\"latin1\"")
                                        << QStringLiteral("Caf\u00e9") << 3;
        // A character across the pieces the body is turned in (a MiB each).
        QByteArray across = "[{\"id\":1,\"title\":\"";
        // The prefix plus the a's makes 1 MiB minus one byte, so 0xc3 ends the first MiB and 0xa9
        // starts the next, splitting é.
        across += QByteArray(1024 * 1024 - across.size() - 1, 'a') + "\xc3\xa9\"}";
        // A thousand more elements make a total of 1001.
        for (int i = 0; i < 1000; ++i)
            across += ",{\"id\":2}";
        across += "]";
        QTest::newRow("utf8 spelled otherwise, split character")
            << across << QByteArray("application/json; charset=utf8")
            << QString(KnowledgeItemStruct::kTitleChars, QLatin1Char('a')) << 1001;
        // Declared UTF-8, the byte 0xff does not decode, so there is no list.
        QTest::newRow("not in its charset") << QByteArray("[{\"id\":1,\"title\":\"\xff\"}]")
                                            << QByteArray("application/json; charset=utf8") << QString() << -1;
        // Broken JSON fails whatever the charset or content type.
        QTest::newRow("broken JSON") << QByteArray("[{\"id\":1},") << QByteArray("text/plain; charset=ISO-8859-1")
                                     << QString() << -1;
    }
    void listInAnotherCharset()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, firstTitle);
        QFETCH(int, total);
        // The response is built by hand as a 200 with the row's Content-Type, without a network
        // call.
        ApiHttpResponse http;
        http.status = 200;
        http.headers = {{"Content-Type", type}};
        http.body = body;
        ApiCallResponse response;
        response.statusCode = 200;
        response.response = http;
        // Two items are decoded while total counts the whole array.
        const KnowledgeList list = KnowledgeList::of(response, 2);
        // Rows with total -1 must fail with a reason.
        if (total < 0) {
            QVERIFY(list.failed());
            QVERIFY(!list.error.isEmpty());
            return;
        }
        QVERIFY2(!list.failed(), qPrintable(list.error));
        QCOMPARE(list.total, qsizetype(total));
        QCOMPARE(list.items->size(), 2);
        QCOMPARE(list.items->first().title(), firstTitle);
    }

    void callsSendTheirRequests()
    {
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::json(QJsonArray{}));
        m_backend.setReply("/functions/v1/get_notion_content_v1", FakeReply::json(QJsonObject{}));
        m_backend.setReply("/functions/v1/get_knowledge_page_v1", FakeReply::json(QJsonObject{}));
        m_backend.setReply("/functions/v1/generate_private_file_link_v1",
                           FakeReply::json(QJsonObject{{"link", "https://files.example/x"}}));
        // Earlier requests are forgotten so lastRequest below is this slot's own.
        m_backend.clearRequests();

        QCOMPARE(waitForCall([](QObject *c, ApiCallCallback d) {
                     // Arguments become body fields: partner_id 232, language "en", parent_id 0,
                     // search_query "" and tags ["tech_support"], written in that order.
                     ServiceAPIGroup::getKnowledgesCall.call("en", 232, {"tech_support"}, 0, "", c, d);
                 }).statusCode,
                 200);
        auto r = m_backend.lastRequest();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/functions/v1/get_knowledges_v1"));
        QCOMPARE(r.header("Api-Key"), QByteArray("fnkey123ABCD"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer anon-jwt"));
        // No ServerName header is sent.
        QVERIFY(!r.hasHeader("ServerName"));
        // Compared byte for byte: two-space indent, fixed key order, and tags written on one line.
        QCOMPARE(r.body, QByteArray("{\n  \"partner_id\": 232,\n  \"language\": \"en\",\n  \"parent_id\": 0,\n"
                                    "  \"search_query\": \"\",\n  \"tags\": [\"tech_support\"]\n}"));

        // Hostile search text still gives a valid body.
        waitForCall([](QObject *c, ApiCallCallback d) {
            // Quote, backslash, newline, tab, carriage return and markup in the search text must
            // survive as one JSON string.
            ServiceAPIGroup::getKnowledgesCall.call("ru", 17, {}, 4, "a\"b\\c\nd\te\r<img src=file:>", c, d);
        });
        QJsonParseError error;
        const QJsonObject body = QJsonDocument::fromJson(m_backend.lastRequest().body, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The parsed search text equals the sent one exactly.
        QCOMPARE(body.value("search_query").toString(), QStringLiteral("a\"b\\c\nd\te\r<img src=file:>"));
        // No tags give an empty array.
        QCOMPARE(body.value("tags").toArray().size(), 0);

        waitForCall([](QObject *c, ApiCallCallback d) {
            ServiceAPIGroup::getNotionContentCall.call(std::nullopt, "https://docs.example/p", 9, std::nullopt, c, d);
        });
        QCOMPARE(m_backend.lastRequest().body,
                 QByteArray("{\n  \"page_link\": \"https://docs.example/p\",\n  \"page_id\": \"null\",\n"
                            "  \"parent_id\": 9,\n  \"partner_id\": null\n}"));

        // This call uses GET with its two arguments in the query and sends no body.
        waitForCall([](QObject *c, ApiCallCallback d) { ServiceAPIGroup::getKnowledgePageCall.call("17", "232", c, d); });
        r = m_backend.lastRequest();
        QCOMPARE(r.method, QStringLiteral("GET"));
        QCOMPARE(r.path, QStringLiteral("/functions/v1/get_knowledge_page_v1"));
        QCOMPARE(r.rawQuery, QStringLiteral("id=17&partner_id=232"));
        QVERIFY(r.body.isEmpty());

        const ApiCallResponse link = waitForCall([](QObject *c, ApiCallCallback d) {
            // A space in the internal link is sent as it is inside the JSON string.
            ServiceAPIGroup::generatePrivatelLinkCall.call("internal://notion-file/a b", c, d);
        });
        QCOMPARE(m_backend.lastRequest().body, QByteArray("{\n  \"internal_link\": \"internal://notion-file/a b\"\n}"));
        // link returns the "link" field when it is a string.
        QCOMPARE(GeneratePrivatelLinkCall::link(link.jsonBody), QStringLiteral("https://files.example/x"));
        // A missing link and a link that is a number both give no value.
        QVERIFY(!GeneratePrivatelLinkCall::link(QJsonObject{{"other", 1}}));
        QVERIFY(!GeneratePrivatelLinkCall::link(QJsonObject{{"link", 5}}));
        QCOMPARE(ServiceAPIGroup::getBaseUrl("https://x/"), QStringLiteral("https://x//functions/v1"));
        // The list is written as compact JSON.
        QCOMPARE(serializeList(QStringList{"a", "b"}), QStringLiteral(R"(["a","b"])"));
        // An absent string stays absent.
        QCOMPARE(escapeStringForJson(std::nullopt), std::nullopt);
    }

    // Every text a screen reads, in every language; a language the library
    // lacks gets "" and the English inline text.
    void textsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("variableIndex");
        // Column texts follow the keys order in the test; the ninth key has text only in "en" and
        // "pt".
        QTest::newRow("en") << "en"
                            << QStringList{"Home", "Back", "Last changes:", "Search", "No data found", "Contact Us",
                                           "Whats App", "Telegram", "Home"}
                            << 0;
        QTest::newRow("ru") << "ru"
                            << QStringList{"Главная", "Назад", "Последние изменения:", "Поиск", "Данные не найдены",
                                           "Связаться с нами", "Whats App", "Telegram", ""}
                            << 1;
        QTest::newRow("de") << "de"
                            << QStringList{"Heim", "Zurück", "Letzte Änderungen:", "Suchen", "Keine Daten gefunden",
                                           "Kontaktieren Sie uns", "Whats App", "Telegram", ""}
                            << 2;
        QTest::newRow("es") << "es"
                            << QStringList{"Hogar", "Atrás", "Últimos cambios:", "Buscar", "No se encontraron datos",
                                           "Contáctanos", "Whats App", "Telegram", ""}
                            << 3;
        QTest::newRow("zh_Hans") << "zh_Hans"
                                 << QStringList{"家", "后退", "最后修改：", "搜索", "未找到数据", "联系我们", "Whats App",
                                                "Telegram", ""}
                                 << 4;
        QTest::newRow("pt") << "pt"
                            << QStringList{"Início", "Voltar", "Últimas alterações:", "Pesquisar",
                                           "Nenhum dado encontrado", "Fale conosco", "Whats App", "Telegram", "Início"}
                            << 5;
        // "fr" is not in the table: every key gives "" and the variable text falls back to the
        // "en" entry, "0".
        QTest::newRow("fr") << "fr" << QStringList(9, QString()) << 0;
    }
    void textsInEveryLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        QFETCH(int, variableIndex);
        // The language is process-wide, so it is set back to "en" at the end.
        QVLibraryLanguage::instance()->setLocale(locale);
        // The localizations are read for the language just set.
        const QVLocalizations l = QVLocalizations::of();
        const QStringList keys{"0x8szlgl", "k4a7pes2", "ocgywhoz", "3gnelatw", "uhgbmwuu",
                               "ssh4eim8", "aov08m8i", "tetqq1ik", "8u5kcdls"};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(l.getText(keys.at(i)), texts.at(i));
        // An unknown key gives "".
        QCOMPARE(l.getText("nosuchky"), QString());
        // getVariableText picks the entry for the current language, so each row expects its own
        // index.
        const QString picked =
            l.getVariableText({{"en", "0"}, {"ru", "1"}, {"de", "2"}, {"es", "3"}, {"zh_Hans", "4"}, {"pt", "5"}});
        QCOMPARE(picked, QString::number(variableIndex));
        // Every language in the table is supported; "fr" is not.
        QCOMPARE(QVLocalizationsDelegate().isSupported(locale), locale != "fr");
        QVLibraryLanguage::instance()->setLocale("en");
    }

    // Beside the nine keys with texts, the table holds only keys without any:
    // every key has the six languages and nothing else.
    void tableHoldsItsKeys()
    {
        const QStringList withTexts{"8u5kcdls", "0x8szlgl", "k4a7pes2", "ocgywhoz", "3gnelatw",
                                    "uhgbmwuu", "ssh4eim8", "aov08m8i", "tetqq1ik"};
        const QStringList languages{"en", "ru", "de", "es", "zh_Hans", "pt"};
        // languages() returns the six in this order.
        QCOMPARE(QVLocalizations::languages(), languages);
        // 34 keys in all: the nine with texts and 25 whose every text is empty.
        QCOMPARE(kTranslationsMap().size(), 34);
        for (auto entry = kTranslationsMap().cbegin(); entry != kTranslationsMap().cend(); ++entry) {
            QStringList forms = entry.value().keys();
            forms.sort();
            // Sorting makes the check independent of the map's own key order.
            QCOMPARE(forms, (QStringList{"de", "en", "es", "pt", "ru", "zh_Hans"}));
            if (withTexts.contains(entry.key()))
                continue;
            // Keys outside withTexts must hold only empty texts.
            for (const QString &text : entry.value())
                QVERIFY2(text.isEmpty(), qPrintable(entry.key() + ": " + text));
        }
        for (const QString &key : withTexts)
            QVERIFY2(kTranslationsMap().contains(key), qPrintable(key));
        QVERIFY(kTranslationsMap().contains("wv34x53l"));
        // A trailing underscore after "zh_Hans" is still supported, while a bare "zh" is not.
        QVERIFY(QVLocalizationsDelegate().isSupported("zh_Hans_"));
        QVERIFY(!QVLocalizationsDelegate().isSupported("zh"));
    }

    void notionPageId_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("id");
        // 32 hex digits in mixed case.
        const QString hex = QStringLiteral("0123456789abcdefABCDEF0123456789");
        // The id is found between the "Page-" prefix and the query.
        QTest::newRow("query") << "https://docs.example/Page-" + hex + "?v=1" << hex;
        // Spaces around the link do not hide the id.
        QTest::newRow("end") << " https://docs.example/" + hex + " " << hex;
        // A letter right after the 32 digits gives no id.
        QTest::newRow("letter after") << "https://docs.example/" + hex + "x" << QString();
        // A run of 34 hex digits gives its last 32.
        QTest::newRow("longer run") << "https://docs.example/ff" + hex + "/" << hex;
        QTest::newRow("empty") << QString() << QString();
    }
    void notionPageId()
    {
        QFETCH(QString, url);
        QFETCH(QString, id);
        // value_or makes an absent id and an empty one compare alike.
        QCOMPARE(getNotionPageID(url).value_or(QString()), id);
    }

    void dateTimeParsesIso()
    {
        // The Z suffix is read as UTC.
        QCOMPARE(getDateTime("2024-03-01T10:20:30Z"), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC));
        testsupport::startCapturingConsole();
        // Text that is no date gives no value and logs a line naming the input.
        QVERIFY(!getDateTime("yesterday"));
        testsupport::stopCapturingConsole();
        QVERIFY(testsupport::capturedLines().contains("Error on het date time yesterday"));
    }

private:
    // Lives as long as the test object, so its port and replies hold across all slots.
    FakeBackend m_backend;
};

// Builds the application and runs the slots in order; the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestKbCore)
#include "test_kb_core.moc"
