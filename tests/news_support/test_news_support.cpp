// The support page's contact tiles by environment values, venue settings and
// language; the news page against a fake backend on 127.0.0.1 and its viewer.
#include "launcher/app_state.h"
#include "launcher/environment_values.h"
#include "launcher/dialogs/news_widget_view/news_widget_view_widget.h"
#include "launcher/custom_code/widgets/colored_markdown_widget.h"
#include "launcher/pages/news_page/news_card.h"
#include "launcher/pages/news_page/news_page_model.h"
#include "launcher/pages/news_page/news_page_widget.h"
#include "launcher/pages/support_page/support_page_model.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/widgets/empty_list_widget/empty_list_widget_widget.h"
#include "tests/support/fake_backend.h"
#include "launcher/pages/support_page/support_page_widget.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/venue_settings.h"
#include "launcher/widgets/contact_widget/contact_widget_widget.h"
#include "qv_commons/quorvin_util.h"
#include "qv_commons/timed_passes.h"
#include "qv_theme/quorvin_style.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/scroll_thumb.h"
#include "tests/support/widget_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Host = testsupport::WidgetHost;
using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

// The news resource path. Tests set its reply and count the requests made to it.
const QString kNewsPath = QStringLiteral("/rest/v1/news");

// The content mixes HTML markup with non-Latin text so that the cards can be checked to show it as
// literal text. An empty image_url means the card gets no picture.
QJsonObject newsItem(int id, const QString &title, const QString &createdAt = QStringLiteral("2026-12-14T10:00:00Z"))
{
    return {{"id", id}, {"created_at", createdAt}, {"title", title},
            {"content", QStringLiteral("<b>bold</b> <img src=file:///etc/passwd> Текст 文本")}, {"image_url", ""}};
}

// "News 1" to "News <count>", in that order.
QJsonArray numberedNews(int count)
{
    // Ids run from 1 to count. A count of 0 gives an empty array.
    QJsonArray items;
    for (int id = 1; id <= count; ++id)
        items.append(newsItem(id, QStringLiteral("News %1").arg(id)));
    return items;
}

} // namespace

// m_opened collects, in click order, every URL handed to the opener hook installed in init().
class TestNewsSupport : public QObject
{
    Q_OBJECT

    QStringList m_opened;

    // WhatsApp and VKontakte come from environment values, the two Telegram bots from venue
    // settings. A failing QVERIFY here returns only from this helper; the test is already marked
    // failed but the caller goes on.
    void setContacts(const QString &whatsApp, const QString &vk, const QString &botRu, const QString &botIntl)
    {
        auto &env = QVDevEnvironmentValues::instance();
        env.techsupportBotEnWA = whatsApp;
        env.vKGroup = vk;
        QVERIFY(VenueSettings::setValue(VenueSettings::kTelegramBotRu, botRu));
        QVERIFY(VenueSettings::setValue(VenueSettings::kTelegramBotInternational, botIntl));
    }

private slots:
    // Fonts, localizations and the style are set up once for the whole run; the per-test state is
    // reset in init().
    void initTestCase()
    {
        QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
        QVLocalizations::initialize();
        QApplication::setStyle(new QuorvinStyle); // as the launcher's root does
    }

    // Runs before every test function and every data row. The opener hook records the URL and
    // reports success, so a click never reaches a real browser.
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

    // Clears the pass budget, the opener hook and the API URL, so a later test cannot reach a
    // backend that has already stopped.
    void cleanup()
    {
        TimedPasses::setBudgetForTesting(std::nullopt);
        setUrlOpenerForTesting({});
        QVDevEnvironmentValues::instance().serviceAPIUrl.clear();
    }

    // A backend whose zone records and games answer at once, and whose news
    // answer is `news`.
    void startBackend(FakeBackend &backend, const FakeReply &news)
    {
        // The anon key set here is the one that newsRequestIsExactAndMadeOnce expects in both
        // request headers.
        QVERIFY(backend.start());
        auto &env = QVDevEnvironmentValues::instance();
        env.serviceAPIUrl = backend.baseUrl();
        env.serviceAPIKey = QStringLiteral("anon-key");
        backend.setReply(QStringLiteral("/functions/v1/get_launcher_device_v1"), FakeReply::json(QJsonArray{}));
        backend.setReply(QStringLiteral("/functions/v1/update_launcher_version_v1"), FakeReply::json(QJsonObject{}));
        backend.setReply(QStringLiteral("/functions/v1/get_games_v3"), FakeReply::json(QJsonObject{{"games", QJsonArray{}}}));
        backend.setReply(kNewsPath, news);
    }

    // --- support ----------------------------------------------------------

    void tilesByValuesAndSettings_data()
    {
        // Each row gives the WhatsApp value, the VKontakte value and the international bot,
        // together with the tile labels expected in display order. The Russian bot is always a
        // real address.
        QTest::addColumn<QString>("whatsApp");
        QTest::addColumn<QString>("vk");
        QTest::addColumn<QString>("botIntl");
        QTest::addColumn<QStringList>("tiles");

        const QString wa = QStringLiteral("https://wa.me/15550001111");
        const QString vk = QStringLiteral("https://vk.com/holvane");
        const QString bot = QStringLiteral("https://t.me/holvane_support_bot");
        // Tiles always appear in the order WhatsApp, Telegram, VKontakte, whichever of them are
        // present.
        QTest::newRow("all three") << wa << vk << bot << QStringList{"WhatsApp", "Telegram", "VKontakte"};
        // "-" hides the WhatsApp tile just as an empty value does.
        QTest::newRow("WhatsApp \"-\"") << "-" << vk << bot << QStringList{"Telegram", "VKontakte"};
        QTest::newRow("WhatsApp empty") << "" << vk << bot << QStringList{"Telegram", "VKontakte"};
        QTest::newRow("VKontakte empty") << wa << "" << bot << QStringList{"WhatsApp", "Telegram"};
        // Under the English locale set in init(), the Telegram tile follows the international bot
        // only. The Russian bot being set does not keep the tile.
        QTest::newRow("no Telegram bot set") << wa << vk << "" << QStringList{"WhatsApp", "VKontakte"};
        // Whitespace-only values count as unset, so no tile is shown at all.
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
        // Each visible card is clicked in turn. m_opened must equal the list of addresses exactly,
        // so each click opens its own address once and nothing else is opened.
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
        // WhatsApp and VKontakte are hidden, yet card(2) still opens the Telegram bot, so card
        // indices are fixed per kind rather than per visible position.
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
        // The real pointer: the glow follows where it is, not a made-up enter.
        QTest::mouseMove(vk, vk->rect().center());
        // hoveredCardIndex follows the real pointer position: 3 over the VKontakte card, 0 once
        // the pointer is at the panel's corner, clear of every card.
        QTRY_COMPARE(panel->model()->hoveredCardIndex, 3);
        QVERIFY(vk->isGlowing() && !panel->card(1)->isGlowing());
        // glowLevel animates, so QTRY polls until it reaches 1.0 after entering and 0.0 after
        // leaving.
        QTRY_COMPARE(vk->glowLevel(), 1.0);
        QTest::mouseMove(panel, QPoint(2, 2));
        QTRY_COMPARE(panel->model()->hoveredCardIndex, 0);
        QTRY_COMPARE(vk->glowLevel(), 0.0);
        // The page lent the panel its model.
        QCOMPARE(panel->model().get(), page->model()->contactWidgetModel.get());
    }


    // --- news -------------------------------------------------------------

    void newsRequestIsExactAndMadeOnce()
    {
        FakeBackend backend;
        startBackend(backend, FakeReply::json(QJsonArray{newsItem(1, "One")}));
        // The locale set before the page is shown becomes the language filter of the request.
        QVLanguageController::instance()->setLocale(QStringLiteral("zh_Hans"));
        Host host;
        auto *page = host.show(new NewsPageWidget);
        QTRY_COMPARE(page->listState(), NewsPageWidget::ListState::Cards);

        QCOMPARE(backend.requestsTo(kNewsPath).size(), 1);
        const auto request = backend.requestsTo(kNewsPath).first();
        QCOMPARE(request.method, QStringLiteral("GET"));
        // Only visible items in the current language are asked for, 100 at most from offset 0,
        // newest first, with exactly the five fields that the cards read.
        QCOMPARE(request.rawQuery, QStringLiteral("select=id,created_at,title,content,image_url&language=eq.zh_Hans"
                                                  "&limit=100&offset=0&is_visible=eq.true&order=created_at.desc"));
        QCOMPARE(request.header("apiKey"), QByteArray("anon-key"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer anon-key"));

        // Redraws (app-state notifications, hover) read the held request.
        QVAppState::instance()->update([] {});
        QTRY_VERIFY(!QVAppState::instance()->isDataLoading);
        QCOMPARE(backend.requestsTo(kNewsPath).size(), 1);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("state");
        // Only an empty array gives Empty. An array holding no object at all, a 500, a single
        // object and non-JSON all give Failed.
        QTest::newRow("empty array") << 200 << QByteArray("[]") << int(NewsPageWidget::ListState::Empty);
        QTest::newRow("only non-objects") << 200 << QByteArray("[1, \"x\", null]") << int(NewsPageWidget::ListState::Failed);
        QTest::newRow("500") << 500 << QByteArray("{\"error\":\"boom\"}") << int(NewsPageWidget::ListState::Failed);
        QTest::newRow("an object") << 200 << QByteArray("{\"id\":1}") << int(NewsPageWidget::ListState::Failed);
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << int(NewsPageWidget::ListState::Failed);
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, state);
        FakeBackend backend;
        startBackend(backend, FakeReply::text(body, status, "application/json"));
        Host host;
        auto *page = host.show(new NewsPageWidget);
        QTRY_COMPARE(int(page->listState()), state);
        QVERIFY(page->cards().isEmpty());
        auto *placeholder = page->findChild<EmptyListWidgetWidget *>();
        // The placeholder is visible only in the Empty state, but its label text is set in every
        // state.
        QCOMPARE(placeholder->isVisible(), state == int(NewsPageWidget::ListState::Empty));
        QCOMPARE(placeholder->label()->text(), QStringLiteral("No results found"));
    }

    void cardsShowTheItemsAsText()
    {
        FakeBackend backend;
        // Of the four entries the bare number 17 is dropped, which leaves 3 cards. The second id 4
        // is kept as a card of its own.
        startBackend(backend, FakeReply::json(QJsonArray{newsItem(4, "Зал · 大厅"), 17, newsItem(5, "Bad date", "soon"),
                                                         newsItem(4, "Same id")}));
        Host host;
        auto *page = host.show(new NewsPageWidget);
        QTRY_COMPARE(page->listState(), NewsPageWidget::ListState::Cards);
        // Cards are built in timed passes, so the list is read only after the last pass has ended.
        QTRY_VERIFY(!page->cardPasses()->isRunning());
        const QList<NewsCard *> cards = page->cards();
        QCOMPARE(cards.size(), 3); // the number is dropped
        QCOMPARE(cards.at(0)->titleLabel()->text(), QStringLiteral("Зал · 大厅"));
        // The date shows weekday, month and day with no year. The unparsable "soon" gives an empty
        // date label on the second card.
        QCOMPARE(cards.at(0)->dateLabel()->text(), QStringLiteral("Mon, Dec 14"));
        QCOMPARE(cards.at(1)->dateLabel()->text(), QString());
        QVERIFY(!cards.at(0)->image()); // no picture without an address
        for (QLabel *label : {cards.at(0)->titleLabel(), cards.at(0)->contentLabel()})
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(cards.at(0)->contentLabel()->text().contains("<img src=file:///etc/passwd>"));

        // Hover frames every card of the item's id.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // Entering the second id-4 card frames the first as well, but not the id-5 card between
        // them: framing goes by item id, not by widget.
        QApplication::sendEvent(cards.at(2), &enter);
        QVERIFY(cards.at(0)->isFramed() && cards.at(2)->isFramed() && !cards.at(1)->isFramed());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cards.at(2), &leave);
        QVERIFY(!cards.at(0)->isFramed() && !cards.at(2)->isFramed());

        // "Read" opens the viewer on that item.
        cards.at(0)->readButton()->press();
        // Read opens exactly one host on the window. The viewer's body holds the raw content, with
        // no cut applied.
        const QList<DialogHost *> hosts = DialogHost::openHosts(&host.window);
        QCOMPARE(hosts.size(), 1);
        auto *viewer = qobject_cast<NewsWidgetViewWidget *>(hosts.first()->content());
        QVERIFY(viewer);
        QCOMPARE(viewer->titleLabel()->text(), QStringLiteral("Зал · 大厅"));
        QCOMPARE(viewer->body()->text(), newsItem(4, "").value("content").toString());
        // The viewer's box is 1024 x 860, shrunk to fit the window when the window is smaller.
        QCOMPARE(hosts.first()->boxGeometry().size(), QSize(1024, 860).boundedTo(host.window.size()));
        hosts.first()->closeDialog();
    }

    // A long list comes in passes (here one card each), in the answer's order.
    void cardsComeInPasses()
    {
        // With a zero budget each pass builds one card, so six items give six passEnded signals,
        // and the first one reports a single card.
        TimedPasses::setBudgetForTesting(std::chrono::milliseconds(0));
        FakeBackend backend;
        startBackend(backend, FakeReply::json(numberedNews(6)));
        Host host;
        auto *page = host.show(new NewsPageWidget);
        QSignalSpy passes(page->cardPasses(), &TimedPasses::passEnded);
        QTRY_COMPARE(page->listState(), NewsPageWidget::ListState::Cards);
        QTRY_COMPARE(page->cards().size(), 6);
        QCOMPARE(passes.size(), 6);
        QCOMPARE(passes.first().first().value<qsizetype>(), 1);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(page->cards().at(i)->titleLabel()->text(), QStringLiteral("News %1").arg(i + 1));
    }

    // A list longer than the page scrolls under the app style's red thumb.
    void longListHasTheThemedThumb()
    {
        FakeBackend backend;
        // Twenty-four cards are more than the page shows, so the bar must be visible with a
        // maximum above zero.
        startBackend(backend, FakeReply::json(numberedNews(24)));
        Host host;
        auto *page = host.show(new NewsPageWidget);
        QTRY_COMPARE(page->listState(), NewsPageWidget::ListState::Cards);
        QTRY_VERIFY(!page->cardPasses()->isRunning());
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        QCOMPARE(testsupport::thumbColour(bar), QuorvinStyle::scrollBarThumb());
    }

    void refreshAwaitsTheNewAnswerForAtLeastASecond()
    {
        FakeBackend backend;
        startBackend(backend, FakeReply::json(QJsonArray{newsItem(1, "One")}));
        Host host;
        auto *page = host.show(new NewsPageWidget);
        QTRY_COMPARE(page->cards().size(), 1);

        backend.setReply(kNewsPath, FakeReply::json(QJsonArray{newsItem(1, "One"), newsItem(2, "Two")}));
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        // isDataLoading is already true when refreshNews returns, and the old card stays until the
        // new answer replaces it.
        page->refreshNews([&] { done = true; });
        QVERIFY(QVAppState::instance()->isDataLoading);
        // The old cards stay until the new answer replaces them.
        QCOMPARE(page->cards().size(), 1);
        QTRY_COMPARE(page->cards().size(), 2);
        QTRY_VERIFY(done);
        // The fake backend answers quickly, so the elapsed time shows that the page waits at least
        // kMinimumWaitMs before calling back.
        QVERIFY(clock.elapsed() >= NewsPageModel::kMinimumWaitMs);
        QVERIFY(!QVAppState::instance()->isDataLoading);
        QCOMPARE(backend.requestsTo(kNewsPath).size(), 2);
    }

    void refreshWithNoAnswerKeepsTheCards()
    {
        FakeBackend backend;
        startBackend(backend, FakeReply::json(QJsonArray{newsItem(1, "One")}));
        Host host;
        auto *page = host.show(new NewsPageWidget);
        QTRY_COMPARE(page->listState(), NewsPageWidget::ListState::Cards);
        // hang() leaves the request unanswered. Neither the minimum wait nor the extra 200 ms ends
        // the refresh, and the card from the first answer stays.
        backend.setReply(kNewsPath, FakeReply::hang());
        bool done = false;
        page->refreshNews([&] { done = true; });
        QTRY_COMPARE(backend.requestsTo(kNewsPath).size(), 2);
        // A second later the request is still out: the spinner goes on.
        QTest::qWait(NewsPageModel::kMinimumWaitMs + 200);
        QVERIFY(!done);
        QCOMPARE(page->cards().size(), 1);
    }

    void openingKeepsAPendingVersionsReload()
    {
        FakeBackend backend;
        startBackend(backend, FakeReply::json(QJsonArray{}));
        // Both reload flags are set before the page opens.
        QVAppState::instance()->isVersionsReloadRequired = true;
        QVAppState::instance()->isGamesReloadRequired = true;
        Host host;
        auto *page = host.show(new NewsPageWidget);
        QVERIFY(page);
        QTRY_VERIFY(!backend.requestsTo(QStringLiteral("/functions/v1/get_games_v3")).isEmpty());
        QTRY_VERIFY(!QVAppState::instance()->isDataLoading);
        // Opening the news page reloads the games and clears that flag, but leaves the versions
        // reload pending for later.
        QVERIFY(!QVAppState::instance()->isGamesReloadRequired);
        QVERIFY(QVAppState::instance()->isVersionsReloadRequired);
    }
};

QTEST_MAIN(TestNewsSupport)
#include "test_news_support.moc"
