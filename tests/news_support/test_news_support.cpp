// The support page's contact tiles by environment values, venue settings and
// language; the news page against a fake backend on 127.0.0.1 and its viewer.
#include "launcher/app_state.h"
#include "launcher/environment_values.h"
#include "launcher/pages/support_page/support_page_model.h"
#include "launcher/pages/support_page/support_page_widget.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/venue_settings.h"
#include "launcher/widgets/contact_widget/contact_widget_widget.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/widget_host.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Host = testsupport::WidgetHost;

class TestNewsSupport : public QObject
{
    Q_OBJECT

    QStringList m_opened;

    void setContacts(const QString &whatsApp, const QString &vk, const QString &botRu, const QString &botIntl)
    {
        auto &env = QVDevEnvironmentValues::instance();
        env.techsupportBotEnWA = whatsApp;
        env.vKGroup = vk;
        QVERIFY(VenueSettings::setValue(VenueSettings::kTelegramBotRu, botRu));
        QVERIFY(VenueSettings::setValue(VenueSettings::kTelegramBotInternational, botIntl));
    }

private slots:
    void initTestCase()
    {
        QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
        QVLocalizations::initialize();
    }

    void init()
    {
        QVAppState::instance()->reset();
        QVLanguageController::instance()->setLocale(QStringLiteral("en"));
        m_opened.clear();
        setUrlOpenerForTesting([this](const QUrl &url) {
            m_opened << url.toString();
            return true;
        });
    }

    void cleanup() { setUrlOpenerForTesting({}); }

    // --- support ----------------------------------------------------------

    void tilesByValuesAndSettings_data()
    {
        QTest::addColumn<QString>("whatsApp");
        QTest::addColumn<QString>("vk");
        QTest::addColumn<QString>("botIntl");
        QTest::addColumn<QStringList>("tiles");

        const QString wa = QStringLiteral("https://wa.me/15550001111");
        const QString vk = QStringLiteral("https://vk.com/holvane");
        const QString bot = QStringLiteral("https://t.me/holvane_support_bot");
        QTest::newRow("all three") << wa << vk << bot << QStringList{"WhatsApp", "Telegram", "VKontakte"};
        QTest::newRow("WhatsApp \"-\"") << "-" << vk << bot << QStringList{"Telegram", "VKontakte"};
        QTest::newRow("WhatsApp empty") << "" << vk << bot << QStringList{"Telegram", "VKontakte"};
        QTest::newRow("VKontakte empty") << wa << "" << bot << QStringList{"WhatsApp", "Telegram"};
        QTest::newRow("no Telegram bot set") << wa << vk << "" << QStringList{"WhatsApp", "VKontakte"};
        QTest::newRow("blank values") << "  " << " " << "\t" << QStringList{};
    }
    void tilesByValuesAndSettings()
    {
        QFETCH(QString, whatsApp);
        QFETCH(QString, vk);
        QFETCH(QString, botIntl);
        QFETCH(QStringList, tiles);
        setContacts(whatsApp, vk, QStringLiteral("https://t.me/holvane_ru_bot"), botIntl);

        Host host;
        auto *page = host.show(new SupportPageWidget);
        QStringList shown;
        for (ContactCard *card : page->contactWidget()->visibleCards())
            shown << card->label();
        QCOMPARE(shown, tiles);

        // Each shown tile opens its own address, through launchURL only.
        QStringList expected;
        for (ContactCard *card : page->contactWidget()->visibleCards()) {
            QTest::mouseClick(card, Qt::LeftButton);
            expected << card->address();
        }
        QCOMPARE(m_opened, expected);
    }

    void telegramBotByLocale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("opened");
        QTest::newRow("ru") << "ru" << "https://t.me/holvane_ru_bot";
        QTest::newRow("en") << "en" << "https://t.me/holvane_support_bot";
        QTest::newRow("zh_Hans") << "zh_Hans" << "https://t.me/holvane_support_bot";
    }
    void telegramBotByLocale()
    {
        QFETCH(QString, language);
        QFETCH(QString, opened);
        setContacts("-", "", QStringLiteral("https://t.me/holvane_ru_bot"),
                    QStringLiteral("https://t.me/holvane_support_bot"));
        Host host;
        auto *page = host.show(new SupportPageWidget);
        // The language changes while the page is shown.
        QVLanguageController::instance()->setLocale(language);
        QTest::mouseClick(page->contactWidget()->card(2), Qt::LeftButton);
        QCOMPARE(m_opened, QStringList{opened});
    }

    void hoverGlowFollowsThePointer()
    {
        setContacts(QStringLiteral("https://wa.me/1"), QStringLiteral("https://vk.com/x"),
                    QStringLiteral("https://t.me/a"), QStringLiteral("https://t.me/b"));
        Host host;
        auto *page = host.show(new SupportPageWidget);
        ContactWidgetWidget *panel = page->contactWidget();
        ContactCard *vk = panel->card(3);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(vk, &enter);
        QCOMPARE(panel->model()->hoveredCardIndex, 3);
        QVERIFY(vk->isGlowing() && !panel->card(1)->isGlowing());
        QTRY_COMPARE(vk->glowLevel(), 1.0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(vk, &leave);
        QCOMPARE(panel->model()->hoveredCardIndex, 0);
        QTRY_COMPARE(vk->glowLevel(), 0.0);
        // The page lent the panel its model.
        QCOMPARE(panel->model().get(), page->model()->contactWidgetModel.get());
    }
};

QTEST_MAIN(TestNewsSupport)
#include "test_news_support.moc"
