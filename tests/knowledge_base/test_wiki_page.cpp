// The wiki page hands the browser the zone record's partner, the launcher's
// language and the support tag, anew at every app-state notification; a
// knowledge outage mends itself on it while the rail stays in reach.
#include "knowledge_base_oijrvm/custom_code/knowledge_list_panel.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/quorvin/library_dialogs.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/app/start_up.h"
#include "launcher/app_state.h"
#include "launcher/pages/wiki_page/wiki_page_widget.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/widgets/side_nav/side_nav_entry.h"
#include "launcher/widgets/side_nav/side_nav_widget.h"
#include "tests/support/day_log_folder.h"
#include "tests/support/fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

using testsupport::FakeBackend;
using testsupport::FakeReply;

class TestWikiPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Localizations are set up before any page reads its heading.
        QVLocalizations::initialize();
        QVERIFY(m_backend.start());
        // By default every knowledge list request gets an empty array. The outage case swaps this
        // and puts it back.
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::json(QJsonArray{}));
        // Points the knowledge library at the fake backend for every case.
        QVLibraryValues::instance().backendUrl = m_backend.baseUrl();
    }

    // Each case asks its lists afresh: none is held from the one before.
    void init() { knowledge_base_oijrvm::QVAppState::instance().clearKnowledgesCache(); }

    void partnerOfTheZoneRecord_data()
    {
        QTest::addColumn<std::optional<qint64>>("partner");
        QTest::addColumn<qint64>("asked");
        // No partner, zero and a negative id all fall back to 232. Only a positive id such as 17
        // is passed on.
        QTest::newRow("none") << std::optional<qint64>() << qint64(232);
        QTest::newRow("zero") << std::optional<qint64>(0) << qint64(232);
        QTest::newRow("negative") << std::optional<qint64>(-4) << qint64(232);
        QTest::newRow("17") << std::optional<qint64>(17) << qint64(17);
    }
    void partnerOfTheZoneRecord()
    {
        QFETCH(std::optional<qint64>, partner);
        QFETCH(qint64, asked);
        // The locale is reset because other cases change it.
        QVLanguageController::instance()->setLocale("en");
        // Clearing the partner before the page is built means construction sees the 232 fallback.
        setPartner(std::nullopt);
        WikiPageWidget page;
        QCOMPARE(page.browser()->params().partnerId, 232);
        // The page reads the record anew at each notification.
        setPartner(partner);
        QCOMPARE(page.browser()->params().partnerId, asked);
        const auto params = page.browser()->params();
        QCOMPARE(params.tags, QStringList{"tech_support"});
        QVERIFY(!params.isLightTheme);
        QVERIFY(!params.showShare);
        QVERIFY(!params.pageId);
        QCOMPARE(params.accentColor, QColor::fromRgba(0xFF0099FF));
        // Earlier requests are dropped so last() below can only see one sent after show().
        m_backend.clearRequests();
        page.show();
        // The request goes out only once the page is shown.
        QTRY_VERIFY(!m_backend.requestsTo("/functions/v1/get_knowledges_v1").isEmpty());
        const QJsonObject body =
            QJsonDocument::fromJson(m_backend.requestsTo("/functions/v1/get_knowledges_v1").last().body).object();
        // The request body carries the same partner that the browser params hold.
        QCOMPARE(body.value("partner_id").toInteger(), asked);
        QCOMPARE(body.value("tags").toArray(), QJsonArray{"tech_support"});
    }

    void headingInEveryLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("heading");
        QTest::newRow("en") << "en" << "Knowledge Base";
        QTest::newRow("de") << "de" << "Wissensdatenbank";
        QTest::newRow("es") << "es" << "Base de conocimiento";
        QTest::newRow("pt") << "pt" << "Base de Conhecimento";
        QTest::newRow("ru") << "ru" << "База знаний";
        QTest::newRow("zh_Hans") << "zh_Hans" << "知识库";
    }
    void headingInEveryLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, heading);
        WikiPageWidget page;
        // The locale changes after the page exists, so the heading must follow the language change
        // live.
        QVLanguageController::instance()->setLocale(locale);
        QCOMPARE(page.heading()->text(), heading);
        // Put back to English so later cases start from it.
        QVLanguageController::instance()->setLocale("en");
    }

    void russianHeadingAndItems()
    {
        setPartner(17);
        WikiPageWidget page;
        // Still English here, as each case that changes the locale puts English back.
        QCOMPARE(page.heading()->text(), QStringLiteral("Knowledge Base"));
        QVLanguageController::instance()->setLocale("ru");
        QCOMPARE(page.heading()->text(), QStringLiteral("База знаний"));
        QCOMPARE(page.browser()->params().languageCode, QStringLiteral("ru"));
        // The key joins the language and the partner id, "ru" and 17, ahead of "tree".
        QCOMPARE(page.browser()->treeKey(), QStringLiteral("ru/17/tree"));
        QVLanguageController::instance()->setLocale("en");
    }

    // Every list answers 503 for a while: the page shows the error dialog
    // over the content only, logs each failure, asks again by itself and,
    // once the backend is back, shows the items and closes the dialog.
    void outageMendsItselfWithoutAClick()
    {
        testsupport::DayLogFolder dayLog;
        // This call connects the library's failure logs to the day log read further down.
        connectLowerFloorLogs();
        // Shortens the first pause before a retry to 50 so the retry comes quickly.
        knowledge_base_oijrvm::KnowledgeListPanel::setFirstPauseForTesting(50);
        // The guard runs even when a QTRY check fails and leaves early, so the pause and the
        // default reply are always put back.
        const auto restore = qScopeGuard([this] {
            knowledge_base_oijrvm::KnowledgeListPanel::setFirstPauseForTesting(std::nullopt);
            m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::json(QJsonArray{}));
        });
        bool down = true;
        // The handler reads down by reference on each request, so clearing it below changes every
        // later reply without setting the handler again.
        m_backend.setHandler("/functions/v1/get_knowledges_v1", [&down](const testsupport::RecordedRequest &) {
            return down ? FakeReply::error(503, "Knowledge base under maintenance")
                        : FakeReply::json(QJsonArray{QJsonObject{{"id", 1}, {"title", "Back again"}, {"parent_id", 0}}});
        });
        QVLanguageController::instance()->setLocale("en");
        setPartner(std::nullopt);
        WikiPageWidget page;
        page.resize(1280, 800);
        page.show();
        // Both the list and the cards fail, yet only one dialog is open.
        QTRY_COMPARE(knowledge_base_oijrvm::openLibraryDialogs(&page).size(), 1);

        // A tap on the rail reaches the rail, not the dialog's layer.
        auto *rail = page.findChild<SideNavWidget *>();
        QVERIFY(rail && !rail->entries().isEmpty());
        QWidget *entry = rail->entries().first();
        // Hit-testing at the entry's centre must land on the entry or a child of it, so no dialog
        // layer covers the rail.
        QWidget *hit = page.childAt(entry->mapTo(&page, entry->rect().center()));
        QVERIFY2(hit && (hit == entry || entry->isAncestorOf(hit)), hit ? qPrintable(hit->objectName()) : "none");

        QTRY_VERIFY(dayLog.lines().filter("Knowledge list failed: Knowledge base under maintenance").size() >= 1);
        QTRY_VERIFY(dayLog.lines().filter("Knowledge cards failed: Knowledge base under maintenance").size() >= 1);
        // From here every request succeeds, and the page has to notice this by its own retries.
        down = false;
        // One item with parent_id 0 gives one tree cell and one card.
        QTRY_COMPARE(page.browser()->treeCells().size(), 1);
        QTRY_COMPARE(page.browser()->shownCards().size(), 1);
        QCOMPARE(page.browser()->shownCards().first().title(), QStringLiteral("Back again"));
        // The dialog closes without any click once the data has arrived.
        QTRY_VERIFY(knowledge_base_oijrvm::openLibraryDialogs(&page).isEmpty());
    }

private:
    static void setPartner(std::optional<qint64> partner)
    {
        QVAppState::instance()->update([partner] {
            // A fresh DeviceStruct is built each time, so with nullopt it carries no partner id at
            // all.
            DeviceStruct device;
            if (partner)
                device.setPartnerId(*partner);
            // Setting the device inside update() produces the app-state notification the page
            // re-reads its params on.
            QVAppState::instance()->setDevice(device);
        });
    }

    // Started once in initTestCase and shared by every case, so replies and recorded requests
    // carry over unless a case resets them.
    FakeBackend m_backend;
};

QTEST_MAIN(TestWikiPage)
#include "test_wiki_page.moc"
