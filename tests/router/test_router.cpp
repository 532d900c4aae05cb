/*
 * Tests the launcher's router from start-up to page changes: the splash shown under the "/" route
 * until the notifier stops showing it, the order of the route table, that each route builds its
 * page, how navigation replaces pages and picks a transition from the extra map, and how path,
 * query and extra parameters merge and parse. The first two tests build a whole MyApp and so share
 * the process-wide AppStateNotifier, while the others make their own notifier and a host widget
 * for a QVRouter. Qt Test runs slots in declaration order, so the first test sees the process-wide
 * splash flag untouched, and workAfterFirstFrame sets it again after that test cleared it.
 */
#include "knowledge_base_oijrvm/pages/demo_knowledge_base_page/demo_knowledge_base_page_widget.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/app/my_app.h"
#include "launcher/pages/starting_page/starting_page_widget.h"
#include "launcher/pages/versions_page/versions_page_widget.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/app/launcher_routes.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/nav/splash_page.h"

#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Counts Paint events on the object it is installed on into an int owned by the test, so a test
// can tell whether a widget has painted at least once.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(int *paints) : m_paints(paints) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*m_paints;
        // Returning false lets the paint reach the widget; the filter only observes.
        return false;
    }

private:
    // Dereferenced on every paint, so the int must live as long as the filter stays installed.
    int *m_paints;
};
} // namespace

class RouterTest : public QObject
{
    Q_OBJECT
private:
    // qobject_cast yields null when the current page is of another type, so callers can test the
    // page's class with one call.
    template<class Page>
    static Page *pageAs(QVRouter &router)
    {
        return qobject_cast<Page *>(router.currentPage());
    }

private slots:
    void initTestCase()
    {
        // Each SplashPage made afterwards reads this image; preloadedSplashIsThePictureShown
        // changes it and puts it back.
        SplashPage::setImagePathForTesting(QStringLiteral(QV_ASSETS_DIR "/images/LanchScreen.jpg"));
    }

    // Runs first: the process-wide notifier still shows the splash.
    void rootShowsSplashForOneSecondThenStartingPage()
    {
        MyApp app;
        app.setQuitOnClose(false);
        QVERIFY(app.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(app.windowTitle(), QStringLiteral("LAUNCHER"));
        QCOMPARE(app.minimumSize(), QSize(1024, 800));
        // The final check reads AppStateNotifier::instance(), so this test must run before any
        // test that sets that flag itself.
        QVRouter *router = app.router();
        // "_initialize" is the "/" route; it stays the route name after the splash, as checked
        // below, so the splash gives way to the starting page in place and not through a
        // navigation.
        QCOMPARE(router->currentRouteName(), QStringLiteral("_initialize"));
        auto *splash = qobject_cast<SplashPage *>(router->currentPage());
        QVERIFY(splash);
        QVERIFY(splash->hasImage());
        QElapsedTimer clock;
        clock.start();
        QSignalSpy changed(router, &QVRouter::pageChanged);
        // Waits up to 3000 ms for the first page change; a lower bound of 900 ms leaves about 100
        // ms of timer slack on the one-second delay.
        QVERIFY(changed.wait(3000));
        // Ordering, not a timing assertion: the splash stays for its delay.
        QVERIFY(clock.elapsed() >= 900);
        QVERIFY(qobject_cast<StartingPageWidget *>(router->currentPage()));
        QCOMPARE(router->currentRouteName(), QStringLiteral("_initialize"));
        // The flag is cleared as the splash leaves, which is why workAfterFirstFrame sets it to
        // true again before building its own app.
        QVERIFY(!AppStateNotifier::instance()->showSplashImage);
    }

    // The launcher registers its fonts this way: not before the splash has
    // painted, and in any case before the page after the splash is built.
    void workAfterFirstFrame_data()
    {
        QTest::addColumn<bool>("shown");
        // With a shown window the work must wait for a splash paint; with no window no frame ever
        // comes, yet the work must still run before the next page.
        QTest::newRow("painted window") << true;
        QTest::newRow("window never shown") << false;
    }

    void workAfterFirstFrame()
    {
        QFETCH(bool, shown);
        // Set again because rootShowsSplashForOneSecondThenStartingPage left the process-wide flag
        // false.
        AppStateNotifier::instance()->showSplashImage = true;
        MyApp app;
        app.setQuitOnClose(false);
        QVRouter *router = app.router();
        QVERIFY(qobject_cast<SplashPage *>(router->currentPage()));
        int splashPaints = 0;
        PaintCounter counter(&splashPaints);
        // The filter sits on the splash page itself, so splashPaints counts only the splash's own
        // paints.
        router->currentPage()->installEventFilter(&counter);
        int runs = 0, paintsAtRun = -1;
        bool splashAtRun = false;
        // The callback records the splash's paint count and whether the splash was still current
        // at the moment it ran.
        app.runAfterFirstFrame([&] {
            ++runs;
            paintsAtRun = splashPaints;
            splashAtRun = qobject_cast<SplashPage *>(router->currentPage()) != nullptr;
        });
        QSignalSpy changed(router, &QVRouter::pageChanged);
        if (shown) {
            app.show();
            QTRY_COMPARE(runs, 1);
            // At least one splash paint came before the work: the "not before the splash has
            // painted" half of the rule.
            QVERIFY(paintsAtRun >= 1);
        }
        // The page may already have changed during the QTRY wait above, so the spy is only waited
        // on when it holds no signal yet.
        QVERIFY(!changed.isEmpty() || changed.wait(3000));
        QVERIFY(qobject_cast<StartingPageWidget *>(router->currentPage()));
        QCOMPARE(runs, 1);
        // In both rows the work ran exactly once and while the splash was still current, that is,
        // before the following page was built.
        QVERIFY(splashAtRun);
    }

    // The launcher decodes the splash on a worker while it starts; the page
    // made next shows that picture, the same as one it decoded itself.
    void preloadedSplashIsThePictureShown()
    {
        QTemporaryDir dir;
        // A temporary copy, so the test can delete the picture from disk later on.
        const QString copy = dir.filePath(QStringLiteral("splash.jpg"));
        QVERIFY(QFile::copy(QStringLiteral(QV_ASSETS_DIR "/images/LanchScreen.jpg"), copy));
        SplashPage::setImagePathForTesting(copy);
        // The guard restores the shared path even when a failing check returns early from the
        // test.
        auto restore = qScopeGuard(
            [] { SplashPage::setImagePathForTesting(QStringLiteral(QV_ASSETS_DIR "/images/LanchScreen.jpg")); });
        SplashPage own;
        own.resize(1024, 800);
        QVERIFY(own.hasImage());
        // The reference picture comes from a page that decoded the file itself at the 1024x800
        // size used again below.
        const QImage expected = own.grab().toImage();

        SplashPage::preload();
        // Waiting on the global pool lets the worker decode started by preload() finish before the
        // file is removed.
        QThreadPool::globalInstance()->waitForDone();
        // Gone from disk: only the early decode can show it now.
        QVERIFY(QFile::remove(copy));
        SplashPage early;
        early.resize(1024, 800);
        QVERIFY(early.hasImage());
        QCOMPARE(early.grab().toImage(), expected);
        // Taken once: a later page reads the file itself.
        SplashPage later;
        // The first page took the preloaded image, and the file is gone, so this page has no
        // picture at all.
        QVERIFY(!later.hasImage());
    }

    void routeTableInOrder()
    {
        AppStateNotifier notifier;
        const QList<QVRoute> routes = launcherRoutes(&notifier);
        QStringList names, paths;
        for (const QVRoute &route : routes) {
            names << route.name;
            paths << route.path;
            // The launcher's table is flat: no route carries async parameters or nested routes.
            QVERIFY(route.asyncParams.isEmpty());
            QVERIFY(route.routes.isEmpty());
        }
        // Names and paths are compared as lists, so the order is checked too, from "_initialize"
        // at "/" to the knowledge base route at "/kb".
        QCOMPARE(names, QStringList({"_initialize", "SupportPage", "VersionsPage", "NewsPage", "SettingsPage",
                                     "GamesPage", "WikiPage", "DevicesPage", "StartingPage",
                                     "knowledge_base_oijrvm.demoKnowledgeBasePage"}));
        QCOMPARE(paths, QStringList({"/", "/supportPage", "/versionsPage", "/newsPage", "/settingsPage", "/gamesPage",
                                     "/wikiPage", "/devicesPage", "/startingPage", "/kb"}));
    }

    void everyRouteBuildsItsPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pageObjectName");
        // For these eight pages the route name equals the page's objectName; the kb row differs,
        // pairing a dotted route name with "DemoKnowledgeBasePage".
        for (const char *page : {"SupportPage", "VersionsPage", "NewsPage", "SettingsPage", "GamesPage", "WikiPage",
                                 "DevicesPage", "StartingPage"})
            QTest::newRow(page) << QString::fromLatin1(page) << QString::fromLatin1(page);
        QTest::newRow("kb") << QStringLiteral("knowledge_base_oijrvm.demoKnowledgeBasePage")
                            << QStringLiteral("DemoKnowledgeBasePage");
    }
    void everyRouteBuildsItsPage()
    {
        QFETCH(QString, name);
        QFETCH(QString, pageObjectName);
        AppStateNotifier notifier;
        QWidget host;
        QVRouter router(&notifier, launcherRoutes(&notifier), &host);
        // instantFadeExtra() asks for a zero-length fade, so the new page is already in place when
        // goNamed returns.
        QVERIFY(router.goNamed(name, {}, {}, instantFadeExtra()));
        QCOMPARE(router.currentPage()->objectName(), pageObjectName);
        QCOMPARE(router.currentRouteName(), name);
    }

    void navigationReplacesThePage()
    {
        AppStateNotifier notifier;
        // With the splash off, the "/" route does not show the splash page.
        notifier.showSplashImage = false;
        QWidget host;
        QVRouter router(&notifier, launcherRoutes(&notifier), &host);
        router.go(QStringLiteral("/"));
        QPointer<QWidget> first = router.currentPage();
        QVERIFY(router.goNamed(QStringLiteral("VersionsPage"), {}, {}, instantFadeExtra()));
        // The replaced page may be destroyed only after goNamed returns, so the guard pointer is
        // polled until it goes null.
        QTRY_VERIFY(first.isNull());
        // The page may leave a snack bar or a walkthrough on the window; pages are what count.
        int pages = 0;
        // Only direct children of the host are counted, and only those whose objectName ends in
        // "Page", such as "VersionsPage".
        for (const QWidget *w : host.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            pages += w->objectName().endsWith(QLatin1String("Page")) ? 1 : 0;
        QCOMPARE(pages, 1);
        QCOMPARE(router.currentLocation(), QStringLiteral("/versionsPage"));

        // An unknown name shows nothing new.
        QPointer<QWidget> versions = router.currentPage();
        // goNamed returns false for a name the table lacks and leaves the current page alone.
        QVERIFY(!router.goNamed(QStringLiteral("NoSuchPage")));
        QCOMPARE(router.currentPage(), versions.data());

        // The notifier refreshes only the splash route: this page keeps its state.
        emit notifier.changed();
        QCOMPARE(router.currentPage(), versions.data());
    }

    void errorPageFollowsSplash()
    {
        AppStateNotifier notifier;
        QWidget host;
        QVRouter router(&notifier, launcherRoutes(&notifier), &host);
        // An unknown path with a query string: the notifier still shows the splash, so the splash
        // covers it and the route name is empty.
        router.go(QStringLiteral("/no/such/place?x=1"));
        QVERIFY(qobject_cast<SplashPage *>(router.currentPage()));
        QCOMPARE(router.currentRouteName(), QString());
        // Once the splash stops, that unmatched location ends on the starting page.
        notifier.stopShowingSplashImage();
        QVERIFY(qobject_cast<StartingPageWidget *>(router.currentPage()));
    }

    void transitionFromExtra()
    {
        AppStateNotifier notifier;
        QWidget host;
        QVRouter router(&notifier, launcherRoutes(&notifier), &host);

        // Without an extra map the router uses TransitionInfo::appDefault(), which carries no
        // transition.
        QVERIFY(router.goNamed(QStringLiteral("GamesPage")));
        QVERIFY(!router.currentTransition().hasTransition);
        QCOMPARE(router.currentTransition(), TransitionInfo::appDefault());

        QVERIFY(router.goNamed(QStringLiteral("NewsPage"), {}, {}, instantFadeExtra()));
        QVERIFY(router.currentTransition().hasTransition);
        QCOMPARE(router.currentTransition().duration.count(), 0);
        // A zero fade shows the page at once.
        QVERIFY(!router.currentPage()->graphicsEffect());

        // A 200 ms fade placed in the extra map under TransitionInfo::kLibraryKey; the router
        // reports it back unchanged as the current transition.
        TransitionInfo slow{true, PageTransitionType::Fade, std::chrono::milliseconds(200), {}};
        QVariantMap extra{{QString::fromLatin1(TransitionInfo::kLibraryKey), QVariant::fromValue(slow)}};
        QVERIFY(router.goNamed(QStringLiteral("WikiPage"), {}, {}, extra));
        QCOMPARE(router.currentTransition(), slow);
        QPointer<QWidget> page = router.currentPage();
        // A nonzero fade puts an opacity effect on the page; it is removed when the fade ends,
        // which is polled.
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect()));
        QTRY_VERIFY(!page->graphicsEffect());
    }

    void knowledgeBaseParameters_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QVariant>("partnerID");
        // Query values are parsed to integers; a non-numeric id yields no value, and an absent
        // partnerID yields none either.
        QTest::newRow("query") << "/kb?id=12&partnerID=3" << QVariantMap() << QVariant(12) << QVariant(3);
        QTest::newRow("not a number") << "/kb?id=abc" << QVariantMap() << QVariant() << QVariant();
        QTest::newRow("none") << "/kb" << QVariantMap() << QVariant() << QVariant();
        // The extra map's id of 99 overrides the query's 12, while partnerID still comes from the
        // query.
        QTest::newRow("extra wins") << "/kb?id=12&partnerID=3" << QVariantMap{{"id", qint64(99)}} << QVariant(99)
                                    << QVariant(3);
    }
    void knowledgeBaseParameters()
    {
        QFETCH(QString, location);
        QFETCH(QVariantMap, extra);
        QFETCH(QVariant, id);
        QFETCH(QVariant, partnerID);
        AppStateNotifier notifier;
        QWidget host;
        QVRouter router(&notifier, launcherRoutes(&notifier), &host);
        router.go(location, extra);
        auto *page = qobject_cast<DemoKnowledgeBasePageWidget *>(router.currentPage());
        QVERIFY(page);
        // An invalid QVariant in a row stands for an empty optional on the page.
        auto expected = [](const QVariant &v) {
            return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::optional<qint64>();
        };
        QCOMPARE(page->id(), expected(id));
        QCOMPARE(page->partnerID(), expected(partnerID));
    }

    void parametersMergeInOrder()
    {
        QVRouteState state;
        // "b" sits in both path and query and "c" in both query and extra, so the checks below
        // show the precedence path, then query, then extra.
        state.pathParameters = {{"a", "path"}, {"b", "path"}};
        state.queryParameters = {{"b", "query"}, {"c", "query"}};
        state.extra = {{"c", QVariant(qint64(5))}};
        const QVariantMap all = state.allParams();
        QCOMPARE(all.value("a").toString(), QStringLiteral("path"));
        QCOMPARE(all.value("b").toString(), QStringLiteral("query"));
        QCOMPARE(all.value("c").toLongLong(), 5);

        // A converter for "a" turns the text "path" into 42; hasFutures reports that a converter
        // exists, and once completeFutures has run it getParam returns 42 instead of the raw text.
        QVParameters params(state, {{"a", [](const QString &text) -> std::optional<QVariant> {
                                         return text == QLatin1String("path") ? std::optional<QVariant>(42)
                                                                             : std::nullopt;
                                     }}});
        QVERIFY(params.hasFutures());
        QVERIFY(params.completeFutures());
        QCOMPARE(params.getParam("a", ParamType::Int).toInt(), 42);
        // A key that no source holds gives an invalid QVariant.
        QVERIFY(!params.getParam("missing", ParamType::String).isValid());
    }

    void startRouteGiven()
    {
        // The launcher's environment holds no start route: only the caller chooses.
        qputenv("QV_START_ROUTE", "VersionsPage");
        {
            AppStateNotifier notifier;
            QWidget host;
            std::unique_ptr<QVRouter> router(createRouter(&notifier, &host));
            QVERIFY(!qobject_cast<VersionsPageWidget *>(router->currentPage()));
        }
        qunsetenv("QV_START_ROUTE");
        AppStateNotifier notifier;
        QWidget host;
        // The fourth argument names the first page to show; an empty or absent one leaves the
        // default start.
        std::unique_ptr<QVRouter> router(createRouter(&notifier, &host, nullptr, QStringLiteral("VersionsPage")));
        QVERIFY(qobject_cast<VersionsPageWidget *>(router->currentPage()));
        // createRouter makes its router the instance used by the free goNamed below.
        QCOMPARE(QVRouter::instance(), router.get());

        // The screens' goNamed goes through the running router with a zero fade.
        QVERIFY(goNamed(QStringLiteral("StartingPage")));
        QVERIFY(qobject_cast<StartingPageWidget *>(router->currentPage()));
        // Unlike a plain router.goNamed, which uses appDefault with no transition, the free
        // function passes a transition.
        QVERIFY(router->currentTransition().hasTransition);
    }
};

// Qt Test runs the slots in the order they are declared, which the splash-flag tests above depend
// on.
QTEST_MAIN(RouterTest)
#include "test_router.moc"
