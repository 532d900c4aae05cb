// The wiki page hands the browser the zone record's partner, the launcher's
// language and the support tag, anew at every app-state notification.
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/app_state.h"
#include "launcher/pages/wiki_page/wiki_page_widget.h"
#include "launcher/quorvin/localizations.h"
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
        QVLocalizations::initialize();
        QVERIFY(m_backend.start());
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::json(QJsonArray{}));
        QVLibraryValues::instance().backendUrl = m_backend.baseUrl();
    }

    void partnerOfTheZoneRecord_data()
    {
        QTest::addColumn<std::optional<qint64>>("partner");
        QTest::addColumn<qint64>("asked");
        QTest::newRow("none") << std::optional<qint64>() << qint64(232);
        QTest::newRow("zero") << std::optional<qint64>(0) << qint64(232);
        QTest::newRow("negative") << std::optional<qint64>(-4) << qint64(232);
        QTest::newRow("17") << std::optional<qint64>(17) << qint64(17);
    }
    void partnerOfTheZoneRecord()
    {
        QFETCH(std::optional<qint64>, partner);
        QFETCH(qint64, asked);
        QVLanguageController::instance()->setLocale("en");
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
        m_backend.clearRequests();
        page.show();
        QTRY_VERIFY(!m_backend.requestsTo("/functions/v1/get_knowledges_v1").isEmpty());
        const QJsonObject body =
            QJsonDocument::fromJson(m_backend.requestsTo("/functions/v1/get_knowledges_v1").last().body).object();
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
        QVLanguageController::instance()->setLocale(locale);
        QCOMPARE(page.heading()->text(), heading);
        QVLanguageController::instance()->setLocale("en");
    }

    void russianHeadingAndItems()
    {
        setPartner(17);
        WikiPageWidget page;
        QCOMPARE(page.heading()->text(), QStringLiteral("Knowledge Base"));
        QVLanguageController::instance()->setLocale("ru");
        QCOMPARE(page.heading()->text(), QStringLiteral("База знаний"));
        QCOMPARE(page.browser()->params().languageCode, QStringLiteral("ru"));
        QCOMPARE(page.browser()->treeKey(), QStringLiteral("ru/17/tree"));
        QVLanguageController::instance()->setLocale("en");
    }

private:
    static void setPartner(std::optional<qint64> partner)
    {
        QVAppState::instance()->update([partner] {
            DeviceStruct device;
            if (partner)
                device.setPartnerId(*partner);
            QVAppState::instance()->setDevice(device);
        });
    }

    FakeBackend m_backend;
};

QTEST_MAIN(TestWikiPage)
#include "test_wiki_page.moc"
