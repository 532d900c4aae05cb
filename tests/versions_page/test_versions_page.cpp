// The versions page against a fake backend on 127.0.0.1 and a temporary
// downloads root: order and marks of the cards, hover under a still pointer,
// the opening sequence and the folder scan it trusts, the folder questions,
// the version dialog "Open" opens, the install panel and the room kept for it,
// the walkthrough and its pieces, and the wrapping card rows.
#include "tests/support/recording_folder_opener.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/platform/folder_opener.h"
#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/dialogs/update_software_dialog/update_software_dialog_widget.h"
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_widget.h"
#include "launcher/environment_values.h"
#include "launcher/pages/versions_page/untracked_folder_card_widget.h"
#include "launcher/pages/versions_page/version_card_widget.h"
#include "launcher/pages/versions_page/versions_page_model.h"
#include "launcher/pages/versions_page/versions_page_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "launcher/walkthroughs/versions_first_steps.h"
#include "launcher/walkthroughs/walkthrough_controller.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "launcher/widgets/flow_layout/flow_layout.h"
#include "launcher/widgets/frame_arrow_widget/frame_arrow_widget_widget.h"
#include "launcher/widgets/walkthrogh_widget/walkthrogh_widget_widget.h"
#include "tests/support/fake_backend.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace testsupport;

namespace {
// Paths of the three backend functions the page calls; init() gives each a reply, and the tests
// count calls to them with requestsTo.
const QString kDevices = QStringLiteral("/functions/v1/get_launcher_device_v1");
const QString kReport = QStringLiteral("/functions/v1/update_launcher_version_v1");
const QString kVersions = QStringLiteral("/functions/v1/get_versions_v5");

// Builds one release as the versions reply carries it. The release_date key is added only when
// date is non-null, so a default or QString() argument leaves the key out entirely rather than
// sending an empty date.
QJsonObject release(const QString &version, const QString &systemName, const QString &date = {})
{
    QJsonObject o{{QStringLiteral("version"), version}, {QStringLiteral("system_name"), systemName}};
    if (!date.isNull())
        o.insert(QStringLiteral("release_date"), date);
    return o;
}

// Turns a release object into a VersionStruct through the same decoding the fetched list goes
// through, so state set by a test has the shape of fetched data.
VersionStruct versionOf(const QJsonObject &o)
{
    return *VersionStruct::maybeFromMap(o);
}

// Wraps a list under the "releases" key, the body the kVersions reply is expected to have.
FakeReply releases(const QJsonArray &list)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("releases"), list}});
}

// One alert raised through the responder installed in initTestCase, kept so a test can check its
// kind, title and text after a press.
struct Alert
{
    PlatformAlertKind kind;
    QString title;
    QString text;
};

} // namespace

// Lets FakeReply be a QTest data column, as failedFetchListsNoFoldersAndStaysDue_data uses it.
Q_DECLARE_METATYPE(testsupport::FakeReply)

class TestVersionsPage : public QObject
{
    Q_OBJECT
    FakeBackend backend;
    // Downloads root shared by all tests; cleanup() empties its subfolders but the directory
    // itself lives for the whole run.
    QTemporaryDir root;
    // The shared application state; init() resets it and reloads it from the preferences store
    // before each test.
    QVAppState *state = QVAppState::instance();
    // Owns the window; the page is its child, so resetting this pointer destroys the page too, and
    // the QPointer below turns null when that happens.
    std::unique_ptr<QWidget> window;
    QPointer<VersionsPageWidget> page;
    // Filled by the alert responder; answer is what the responder returns, so a test sets it
    // before pressing whatever asks the question.
    QList<Alert> alerts;
    PlatformAlertAnswer answer = PlatformAlertAnswer::Ok;

    // A 1280 x 900 window at the origin with a margin-free layout, so the page fills it;
    // hoverFollowsAStillPointer relies on 1280 keeping both default cards in one row.
    void makeWindow()
    {
        window = std::make_unique<QWidget>();
        window->setGeometry(0, 0, 1280, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // A page in a window, after its opening sequence has listed everything.
    VersionsPageWidget *openPage()
    {
        page = new VersionsPageWidget(window.get());
        window->layout()->addWidget(page);
        // The spy is made before show() so an openingListed emitted during showing is not missed.
        QSignalSpy listed(page.data(), &VersionsPageWidget::openingListed);
        page->show();
        // A timeout only warns; the test's later checks are what fail.
        if (!listed.wait(10000))
            qWarning("the opening sequence never listed");
        return page;
    }
    // Deleting the page and flushing deferred deletions finishes its teardown before the next
    // openPage(), which the walkthrough tests need to see what leaving the page saved.
    void closePage()
    {
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Each folder gets a data subfolder, so none is empty; mkpath creates both levels.
    void makeFolders(const QStringList &names)
    {
        for (const QString &name : names)
            QVERIFY(QDir(root.path()).mkpath(name + QStringLiteral("/data")));
    }
    // Version texts in the order the page shows its cards.
    QStringList cardNames() const
    {
        QStringList names;
        for (VersionCardWidget *card : page->versionCards())
            names << card->version().version();
        return names;
    }
    // Names in the page's folder-card order; folderQuestions takes indexOf in this list as an
    // index into folderCards(), so the two must stay in the same order.
    QStringList folderNames() const
    {
        QStringList names;
        for (UntrackedFolderCardWidget *card : page->folderCards())
            names << card->name();
        return names;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void orderByDateText_data();
    void orderByDateText();
    void marksFollowVersionAndSystemName();
    void longTitleEndsInAnEllipsis();
    void hoverFollowsAStillPointer();
    void cardShownUnderAStillPointer_data();
    void cardShownUnderAStillPointer();
    void pinShownMaskedOnly();

    void openingListsOnlyUntrackedFolders();
    void failedFetchListsNoFoldersAndStaysDue_data();
    void failedFetchListsNoFoldersAndStaysDue();
    void refreshButtonFetchesWithoutRescan();
    void folderQuestions_data();
    void folderQuestions();
    void openMarksViewedOnce();

    void installPanel_data();
    void installPanel();
    void installPanelCoversNoCard_data();
    void installPanelCoversNoCard();

    void walkthroughThreeStepsPersist();
    void walkthroughSkipPersistsOnLeaving_data();
    void walkthroughSkipPersistsOnLeaving();
    void walkthroughWithoutCards();
    void bubblePiecesDrawByTheTable_data();
    void bubblePiecesDrawByTheTable();

    void flowRowsWrap_data();
    void flowRowsWrap();
};

void TestVersionsPage::initTestCase()
{
    // The fake backend is started once for the whole run; every test points at the same base URL.
    QVERIFY(backend.start());
    QVERIFY(root.isValid());
    auto &env = QVDevEnvironmentValues::instance();
    // The service settings point at the fake backend with placeholder key and secret, so every
    // request the page makes lands on 127.0.0.1.
    env.serviceAPIUrl = backend.baseUrl();
    env.serviceAPIKey = QStringLiteral("anon");
    env.serviceFunctionsSecret = QStringLiteral("secret");
    // Every platform alert is recorded and answered with the current value of answer instead of
    // being shown.
    setPlatformAlertResponder([this](PlatformAlertKind kind, const QString &title, const QString &text) {
        alerts.append({kind, title, text});
        return answer;
    });
}

void TestVersionsPage::init()
{
    // Clears each persisted key the page reads or writes, so a pin, viewed list or finished
    // walkthrough from one test does not leak into the next.
    for (const char *key : {"qv_currentGameVersion", "qv_viewedVersions", "qv_pinCode",
                            "qv_isVersionsWalkthroughCompleted", "qv_downloadsPath"})
        PreferencesStore::instance()->remove(QString::fromLatin1(key));
    // Reset first, then reload from the now-cleared store, so persisted fields start out absent.
    state->reset();
    state->initializePersistedState(PreferencesStore::instance());
    state->systemID = QStringLiteral("hash");
    state->appVersion = QStringLiteral("1.0.0");
    state->setGameZoneCode(QStringLiteral("Z1"));
    state->setDownloadsPath(root.path());
    // Marked done so most tests see no overlay; the walkthrough tests set it back to false before
    // opening.
    state->setIsVersionsWalkthroughCompleted(true);
    // Request counts start at zero in each test, which the counts compared in the tests depend on.
    backend.clearRequests();
    // One device whose zone code and launcher version match the state set above.
    backend.setReply(kDevices, FakeReply::json(QJsonArray{QJsonObject{
                                   {QStringLiteral("game_zone_code"), QStringLiteral("Z1")},
                                   {QStringLiteral("app_launcher_version"), QStringLiteral("1.0.0")}}}));
    backend.setReply(kReport, FakeReply::json(QJsonObject{}));
    // Default list of two; 2.0 has the later date, so it is the first card and 1.0 (arena_10) the
    // second, as several tests assume.
    backend.setReply(kVersions, releases({release(QStringLiteral("1.0"), QStringLiteral("arena_10"), "2024-04-30"),
                                          release(QStringLiteral("2.0"), QStringLiteral("arena_20"), "2024-05-01")}));
    alerts.clear();
    answer = PlatformAlertAnswer::Ok;
    // Quitting is turned off again, since walkthroughSkipPersistsOnLeaving may have set it.
    setApplicationQuittingForTesting(false);
    makeWindow();
    window->show();
}

// Removes every subfolder of the root; the loop lists directories only, so plain files such as
// notes.txt stay.
void TestVersionsPage::cleanup()
{
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString &entry : QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(root.filePath(entry)).removeRecursively();
}

void TestVersionsPage::orderByDateText_data()
{
    // The backend's list is given as date strings; "-" becomes a release with no release_date key.
    QTest::addColumn<QStringList>("dates"); // in the backend's order; "-" = none
    QTest::addColumn<QList<int>>("shown");  // positions of the backend's list
    // Dates 2024-04-30, none and 2024-05-01 come out as positions 2, 0, 1: the latest first and
    // the undated release last.
    QTest::newRow("greatest first, none last") << QStringList{"2024-04-30", "-", "2024-05-01"} << QList<int>{2, 0, 1};
    // Compared as text: "9.1.2024" sorts above "10.1.2024" because '9' is greater than '1', so
    // position 1 comes first.
    QTest::newRow("text, not dates") << QStringList{"10.1.2024", "9.1.2024"} << QList<int>{1, 0};
    // Two equal dates come out in the reverse of the backend's order, ahead of the older third
    // one.
    QTest::newRow("equal dates reversed") << QStringList{"2024-05-01", "2024-05-01", "2024-01-01"}
                                          << QList<int>{1, 0, 2};
}

// Each release's version text is its own position, so toInt() on the ordered list gives back where
// each came from.
void TestVersionsPage::orderByDateText()
{
    QFETCH(QStringList, dates);
    QFETCH(QList<int>, shown);
    QList<VersionStruct> versions;
    for (int i = 0; i < dates.size(); ++i)
        versions << versionOf(release(QString::number(i), QStringLiteral("s%1").arg(i),
                                      dates[i] == QLatin1String("-") ? QString() : dates[i]));
    // orderedVersions is static and is checked here without a page.
    const QList<VersionStruct> ordered = VersionsPageWidget::orderedVersions(versions);
    QList<int> got;
    for (const VersionStruct &v : ordered)
        got << v.version().toInt();
    QCOMPARE(got, shown);
}

void TestVersionsPage::marksFollowVersionAndSystemName()
{
    // Two releases share the system name "shared"; only one has "own". The dates put 3.0 first.
    backend.setReply(kVersions, releases({release("1.0", "shared", "2024-01-01"), release("2.0", "shared", "2024-02-01"),
                                          release("3.0", "own", "2024-03-01")}));
    // The current version matches 3.0 by version text while its system name matches none of the
    // releases.
    state->setCurrentGameVersion(versionOf(release("3.0", "elsewhere")));
    // Viewed is recorded by system name, so both "shared" cards count as viewed.
    state->addToViewedVersions(QStringLiteral("shared"));
    openPage();
    QCOMPARE(cardNames(), (QStringList{"3.0", "2.0", "1.0"}));
    const QList<VersionCardWidget *> cards = page->versionCards();

    // Current by the version text, though its system name differs.
    QVERIFY(cards[0]->marks().current);
    // The current card is expected to have a 4.0 border and the same colour for border and title.
    QCOMPARE(cards[0]->borderWidth(), 4.0);
    QCOMPARE(cards[0]->borderColor(), QColor::fromRgba(0xFFE81134));
    QCOMPARE(cards[0]->titleLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFE81134));
    // The title is "version [system name]"; the date "2024-03-01" is shown as "1.03.2024", day
    // without a leading zero, month with one.
    QCOMPARE(cards[0]->titleLabel()->text(), QStringLiteral("3.0 [own]"));
    QCOMPARE(cards[0]->dateLabel()->text(), QStringLiteral("1.03.2024"));
    // The two sharing a system name are viewed and hovered together.
    for (int i : {1, 2}) {
        QVERIFY(cards[i]->marks().viewed);
        QCOMPARE(cards[i]->borderColor(), QColor::fromRgba(0xFF2B2B2B));
        QCOMPARE(cards[i]->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
    // The enter event is sent straight to the card, with no cursor moved; the hovered name becomes
    // the system name, so the other card with that name is framed too.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(cards[1], &enter);
    QCOMPARE(page->model()->hoveredCardName, std::optional<QString>(QStringLiteral("shared")));
    QVERIFY(cards[1]->marks().hovered && cards[2]->marks().hovered && !cards[0]->marks().hovered);
    QCOMPARE(cards[2]->borderColor(), QColor::fromRgba(0xFFE81134));
    // A leave on the card that got the enter clears the hover from both cards.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cards[1], &leave);
    QVERIFY(!cards[2]->marks().hovered);
}

void TestVersionsPage::longTitleEndsInAnEllipsis()
{
    // A title far too long for a card, used to check that the label clips with an ellipsis rather
    // than grow.
    const QString longName = QStringLiteral("holvane_arena_beta_2026_12_15_nightly_build_4471_experimental");
    backend.setReply(kVersions, releases({release("2.5.0-beta.3+nightly.20261215", longName, "2024-06-01"),
                                          release("1.0", "arena_10", "2024-01-01")}));
    openPage();
    // Pending layout requests are handled so the labels have their final widths before they are
    // measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString whole = QStringLiteral("2.5.0-beta.3+nightly.20261215 [") + longName + u']';
    const QList<VersionCardWidget *> cards = page->versionCards();
    for (VersionCardWidget *card : cards) {
        QVTextLabel *title = card->titleLabel();
        const QString full = card->version().version() + QStringLiteral(" [") + card->version().systemName() + u']';
        QCOMPARE(title->text(), full);
        QCOMPARE(title->toolTip(), full);
        // The label keeps to the card, left of the sync mark.
        const QRect box(title->mapTo(card, QPoint()), title->size());
        const QRect mark(card->syncIcon()->mapTo(card, QPoint()), card->syncIcon()->size());
        // The title keeps at least 16 px from the card's left edge and ends before the sync icon
        // begins.
        QVERIFY2(box.right() < mark.left() && box.left() >= 16, qPrintable(full));
        // What is drawn fits the label: the whole text, or its start and an ellipsis.
        const QString shown = title->displayedText();
        // Whatever the label draws fits its contents width.
        QVERIFY(title->fontMetrics().horizontalAdvance(shown) <= title->contentsRect().width());
        // Only the long title is cut: what is shown ends with U+2026 and, with that character
        // chopped, is a prefix of the full text; every other title is shown whole.
        if (full == whole) {
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY(full.startsWith(shown.chopped(1)));
        } else {
            QCOMPARE(shown, full);
        }
    }
}

// The pointer rests; the page's layout moves the cards. The frame is where
// the pointer is, with no pointer event to tell.
void TestVersionsPage::hoverFollowsAStillPointer()
{
    openPage();
    const QList<VersionCardWidget *> cards = page->versionCards();
    QCOMPARE(cards.size(), 2);
    // Retried because the layout may still be settling when the opening is listed.
    QTRY_VERIFY(cards[1]->x() > cards[0]->x()); // one row at 1280
    const QPoint spot = cards[1]->mapToGlobal(cards[1]->rect().center());
    // The real pointer is moved; hover is retried because it follows on later event processing.
    QCursor::setPos(spot);
    QTRY_VERIFY(cards[1]->marks().hovered);
    QCOMPARE(page->model()->hoveredCardName, std::optional<QString>(QStringLiteral("arena_10")));

    // A narrower window wraps the row: the card moves away from the pointer.
    window->resize(1000, 900);
    QTRY_VERIFY(cards[1]->y() > cards[0]->y());
    // The spot is no longer inside the card, so the loss of the frame below can only come from the
    // layout moving it.
    QVERIFY(!cards[1]->geometry().contains(cards[1]->parentWidget()->mapFromGlobal(spot)));
    QTRY_VERIFY(!cards[1]->marks().hovered);
    QVERIFY(!page->model()->hoveredCardName);
    // Without hover the card falls back to the plain border colour.
    QCOMPARE(cards[1]->borderColor(), QColor::fromRgba(0xFF2B2B2B));

    // And back under it.
    window->resize(1280, 900);
    QTRY_VERIFY(cards[1]->marks().hovered);
    QCOMPARE(page->model()->hoveredCardName, std::optional<QString>(QStringLiteral("arena_10")));
    QVERIFY(!cards[0]->marks().hovered);
}

// A new window (a restart) under a pointer that has not moved since, put in
// its place once shown, before or after the page lists its cards: the card it
// brings under the pointer is framed, and the card Qt framed as the window
// opened around the pointer loses the frame when the window takes it away. No
// pointer event tells any of them.
void TestVersionsPage::cardShownUnderAStillPointer_data()
{
    // underPointer: the new window ends where the card lies under the pointer;
    // placedBeforeTheCards: it is moved into place before the page is opened.
    QTest::addColumn<bool>("underPointer");
    QTest::addColumn<bool>("placedBeforeTheCards");
    QTest::newRow("brought under it, cards shown") << true << false;
    QTest::newRow("brought under it, cards to come") << true << true;
    QTest::newRow("taken away from it") << false << false;
}

void TestVersionsPage::cardShownUnderAStillPointer()
{
    QFETCH(bool, underPointer);
    QFETCH(bool, placedBeforeTheCards);
    // away is 1000 px below home, more than the window's 900 px height, so a window there does not
    // cover the spot recorded on the first card.
    const QPoint home = window->pos(), away = home + QPoint(0, 1000);
    // A spot 40 px into the first card of a first window, in global coordinates.
    const QPoint onFirst = openPage()->versionCards().first()->mapToGlobal(QPoint(40, 40));
    // The first window is destroyed before the pointer is set, standing for a restart.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCursor::setPos(onFirst);
    makeWindow();
    // The new window starts in the opposite place from where place() will put it.
    window->move(underPointer ? away : home);
    window->show();
    // Moves the window to its final position and waits until pos() reports it, returning false if
    // it never does within qWaitFor's default timeout.
    const auto place = [&, to = underPointer ? home : away] {
        window->move(to);
        return QTest::qWaitFor([&] { return window->pos() == to; });
    };
    if (placedBeforeTheCards)
        QVERIFY(place());
    openPage();
    const QList<VersionCardWidget *> cards = page->versionCards();
    QCOMPARE(cards.size(), 2);
    if (!placedBeforeTheCards) {
        // Laid out, and every read of the pointer that the layout queued delivered.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents();
        }
        // Before it is moved, a window that starts at home has the card under the pointer, and one
        // that starts away has not.
        QCOMPARE(cards[0]->marks().hovered, !underPointer);
        QVERIFY(place());
    }
    // Checks that the card's place really matches the case before hover is checked.
    QCOMPARE(cards[0]->geometry().contains(cards[0]->parentWidget()->mapFromGlobal(onFirst)), underPointer);
    QTRY_COMPARE(cards[0]->marks().hovered, underPointer);
    // The first card is release 2.0, whose system name is arena_20.
    QCOMPARE(page->model()->hoveredCardName,
             underPointer ? std::optional<QString>(QStringLiteral("arena_20")) : std::nullopt);
    QVERIFY(!cards[1]->marks().hovered);
}

// A four-character pin is shown as four U+2022 bullets, never its digits; clearing it and
// refreshing hides both label and value.
void TestVersionsPage::pinShownMaskedOnly()
{
    state->setPinCode(QStringLiteral("4821"));
    openPage();
    QVERIFY(page->pinLabel()->isVisible());
    QCOMPARE(page->pinValue()->text(), QString(4, QChar(0x2022)));
    state->setPinCode(QString());
    page->refresh();
    QVERIFY(!page->pinLabel()->isVisible() && !page->pinValue()->isVisible());
}

void TestVersionsPage::openingListsOnlyUntrackedFolders()
{
    // arena_10 and arena_20 match the default releases' system names and are expected to be left
    // out; the non-ASCII names are untracked and listed.
    makeFolders({"arena_10", "arena_20", "старая_версия", "旧版本"});
    // A plain file in the root, which must not become a folder card.
    QFile file(root.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    openPage();
    QCOMPARE(backend.requestsTo(kVersions).size(), 1);
    QCOMPARE(backend.requestsTo(kDevices).size(), 1);
    QStringList folders = folderNames();
    // Sorted because only the set of names is checked here, not the page's order.
    folders.sort();
    QCOMPARE(folders, (QStringList{"старая_версия", "旧版本"}));
    QVERIFY(page->outdatedHeading()->isVisible());
    // A successful opening clears the reload flag and the loading state and hides the loading
    // view.
    QVERIFY(!state->isVersionsReloadRequired);
    QVERIFY(!state->isDataLoading);
    QVERIFY(!page->loadingView()->isVisible());

    // The next opening does not fetch: the list is known good, and it scans.
    closePage();
    openPage();
    QCOMPARE(backend.requestsTo(kVersions).size(), 1);
    QCOMPARE(folderNames().size(), 2);
}

void TestVersionsPage::failedFetchListsNoFoldersAndStaysDue_data()
{
    QTest::addColumn<FakeReply>("reply");
    // The endpoint answers with status 500.
    QTest::newRow("error status") << FakeReply::error(500, QStringLiteral("down"));
    // The installed release's version sent as a number: the list read is short by it.
    QJsonObject broken = release("2.0", "arena_20");
    // version as the number 20 instead of text, which the release decoding is expected to reject.
    broken.insert(QStringLiteral("version"), 20);
    // Even with one of two releases decoding, the fetch is expected to count as failed.
    QTest::newRow("one release does not decode") << releases({release("1.0", "arena_10"), broken});
    QTest::newRow("no release decodes") << releases({broken});
}

void TestVersionsPage::failedFetchListsNoFoldersAndStaysDue()
{
    QFETCH(FakeReply, reply);
    // The real version folders, and "old", which would be untracked.
    makeFolders({"arena_10", "arena_20", "old"});
    backend.setReply(kVersions, reply);
    openPage();
    // No list known good: no real version folder is offered for deletion.
    QVERIFY(page->folderCards().isEmpty());
    QVERIFY(!page->outdatedHeading()->isVisible());
    QVERIFY(state->versions.isEmpty());
    // The reload flag stays set, so the next opening fetches again.
    QVERIFY(state->isVersionsReloadRequired);
    QVERIFY(!state->isDataLoading);

    closePage();
    backend.setReply(kVersions, releases({release("1.0", "arena_10"), release("2.0", "arena_20")}));
    openPage();
    // Two requests show the second opening fetched; with a good list only "old" is untracked.
    QCOMPARE(backend.requestsTo(kVersions).size(), 2);
    QCOMPARE(folderNames(), QStringList{"old"});
    QVERIFY(!state->isVersionsReloadRequired);
}

void TestVersionsPage::refreshButtonFetchesWithoutRescan()
{
    // "old" is listed by the opening scan.
    makeFolders({"old"});
    openPage();
    QCOMPARE(folderNames(), QStringList{"old"});
    // Made after the opening; the refresh below is expected not to list it.
    makeFolders({"later"});
    backend.setReply(kVersions, releases({release("3.0", "arena_30", "2024-06-01")}));
    // Refresh fetches a new list (only 3.0) and replaces the cards, while folder cards stay as
    // scanned and the device request is not repeated.
    page->refreshButton()->press();
    QTRY_COMPARE(backend.requestsTo(kVersions).size(), 2);
    QTRY_VERIFY(!page->refreshButton()->isLoading());
    QCOMPARE(cardNames(), QStringList{"3.0"});
    QCOMPARE(folderNames(), QStringList{"old"});
    QCOMPARE(backend.requestsTo(kDevices).size(), 1);
    QVERIFY(state->isVersionsReloadRequired);
    QVERIFY(!state->isDataLoading);
}

void TestVersionsPage::folderQuestions_data()
{
    // remove true presses the card's delete button; false clicks its picture, which asks to open
    // the folder.
    QTest::addColumn<bool>("remove"); // the cancel button, else the picture
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("acted");
    QTest::addColumn<QString>("folder");
    // An empty title means the alert is titled with the folder's name; "Failed" means the delete
    // is refused without a question.
    QTest::addColumn<QString>("title"); // "" = the folder's name, "Failed" = refused unasked
    const QString old = QStringLiteral("old");
    QTest::newRow("delete, yes") << true << int(PlatformAlertAnswer::Yes) << true << old << QString();
    QTest::newRow("delete, no") << true << int(PlatformAlertAnswer::No) << false << old << QString();
    // Eighty copies of U+5317 check that a long non-ASCII name goes through the same question and
    // removal.
    QTest::newRow("delete, long non-ASCII name")
        << true << int(PlatformAlertAnswer::Yes) << true << QString(80, QChar(0x5317)) << QString();
    // A name that would draw itself otherwise is not removed: refused at once, with the reason.
    QTest::newRow("delete, name with a bidi override")
        << true << int(PlatformAlertAnswer::Yes) << false << QStringLiteral("old\u202Eexe.") << QStringLiteral("Failed");
    // Opening the folder answered Ok opens it; Cancel opens nothing.
    QTest::newRow("open, ok") << false << int(PlatformAlertAnswer::Ok) << true << old << QString();
    QTest::newRow("open, cancel") << false << int(PlatformAlertAnswer::Cancel) << false << old << QString();
}

void TestVersionsPage::folderQuestions()
{
    QFETCH(bool, remove);
    QFETCH(int, answer);
    QFETCH(bool, acted);
    QFETCH(QString, folder);
    QFETCH(QString, title);
    // arena_10 is a release folder, hidden from the cards; it must survive every row.
    makeFolders({"arena_10", folder, "older"});
    // A recording opener takes the place of the real one, so opening only records the path.
    RecordingOpener opener;
    FolderOpener::setInstanceForTesting(&opener);
    openPage();
    QStringList before = folderNames();
    before.sort();
    QStringList made{folder, "older"};
    made.sort();
    QCOMPARE(before, made);
    this->answer = PlatformAlertAnswer(answer);
    // folderNames() and folderCards() are in the same order, so the index picks the card named
    // folder.
    UntrackedFolderCardWidget *card = page->folderCards().at(folderNames().indexOf(folder));
    if (remove) {
        card->deleteButton()->press();
        QCOMPARE(alerts.size(), 1);
        // The refused case: a plain Ok alert titled "Failed" whose text quotes the name with the
        // override character gone, the folder left on disk and no answer recorded.
        if (title == QStringLiteral("Failed")) {
            QCOMPARE(alerts[0].kind, PlatformAlertKind::Ok);
            QCOMPARE(alerts[0].title, title);
            QVERIFY2(alerts[0].text.startsWith(QStringLiteral("\"oldexe.\" ")), qPrintable(alerts[0].text));
            QVERIFY(QDir(root.filePath(folder)).exists());
            QVERIFY(!page->model()->deleteFolderAnswer.has_value());
            return;
        }
        QCOMPARE(alerts[0].kind, PlatformAlertKind::Delete);
        QCOMPARE(alerts[0].title, folder);
        // The question, then the whole path of what goes.
        QCOMPARE(alerts[0].text, QStringLiteral("Do you really want to remove the versions folder?\n\n")
                                     + QDir::toNativeSeparators(root.filePath(folder)));
        // After Yes the removal is waited for; after No both cards remain.
        if (acted)
            QTRY_COMPARE(folderNames(), QStringList{"older"});
        else
            QCOMPARE(folderNames().size(), 2);
        QCOMPARE(QDir(root.filePath(folder)).exists(), !acted);
        QVERIFY(QDir(root.filePath("arena_10")).exists());
        // The model keeps the answer given, true for Yes and false for No.
        QCOMPARE(page->model()->deleteFolderAnswer, std::optional<bool>(acted));
    } else {
        // The picture click asks an OkCancel question titled "Open the folder"; only Ok leads the
        // opener to record the native path.
        QTest::mouseClick(card->picture(), Qt::LeftButton);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].kind, PlatformAlertKind::OkCancel);
        QCOMPARE(alerts[0].title, QStringLiteral("Open the folder"));
        QCOMPARE(opener.opened,
                 acted ? QStringList{QDir::toNativeSeparators(root.filePath("old"))} : QStringList());
        QCOMPARE(page->model()->openFolderAnswer, std::optional<bool>(acted));
    }
    // Returns FolderOpener to its normal instance.
    FolderOpener::setInstanceForTesting(nullptr);
}

void TestVersionsPage::openMarksViewedOnce()
{
    openPage();
    // The first card is 2.0 (arena_20), not yet viewed.
    VersionCardWidget *card = page->versionCards().first();
    QCOMPARE(card->version().version(), QStringLiteral("2.0"));
    QVERIFY(!card->marks().viewed);
    // Two rounds check that opening again changes nothing and adds no duplicate.
    for (int round = 0; round < 2; ++round) {
        card->openButton()->press();
        // The Open press puts the version dialog in a DialogHost on the window.
        const QList<DialogHost *> hosts = DialogHost::openHosts(window.get());
        QCOMPARE(hosts.size(), 1);
        auto *dialog = qobject_cast<GetUpdatesDialogWidget *>(hosts[0]->content());
        QVERIFY(dialog);
        QCOMPARE(dialog->version().version(), QStringLiteral("2.0"));
        // The release JSON has no synchronized field, yet the dialog's copy has one.
        QVERIFY(dialog->version().hasIsSynchronized()); // a copy: absent fields filled
        QCOMPARE(hosts[0]->boxGeometry().size(), QSize(375, 262));
        // A tap outside leaves it open; nothing is marked while it is.
        QTest::mouseClick(hosts[0], Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(DialogHost::openHosts(window.get()).size(), 1);
        // In the first round the card is not marked viewed while the dialog is up; in the second
        // it already is from round one.
        QCOMPARE(card->marks().viewed, round > 0);
        auto *close = dialog->closeButtonBox()->findChild<CloseButtonWidgetWidget *>();
        QVERIFY(close);
        // Closing through the dialog's close button marks the card viewed by system name.
        close->button()->press();
        QTRY_VERIFY(DialogHost::openHosts(window.get()).isEmpty());
        QVERIFY(card->marks().viewed);
        QCOMPARE(state->viewedVersions(), QStringList{"arena_20"});
    }
    // The viewed list is persisted with arena_20 once, after both rounds.
    QCOMPARE(PreferencesStore::instance()->getStringList(QStringLiteral("qv_viewedVersions")),
             std::optional<QStringList>(QStringList{"arena_20"}));
    // A viewed card that is neither current nor hovered has a white title.
    QCOMPARE(card->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
}

void TestVersionsPage::installPanel_data()
{
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<bool>("synchronized");
    // An empty alertText means the install dialog opens; "*" means any non-empty reason.
    QTest::addColumn<QString>("alertText"); // empty: the dialog opens
    // With no current version the panel stays inert and the test ends after the first checks.
    QTest::newRow("none chosen") << QString() << false << QString();
    QTest::newRow("not synchronized") << "arena_20" << false
                                      << "The selected game version is not synchronized yet. Please, synchronize it.";
    // A system name with a path step is refused with an alert and no dialog opens.
    QTest::newRow("not a folder name") << "../arena" << true << "*";
    QTest::newRow("synchronized") << "arena_20" << true << QString();
}

void TestVersionsPage::installPanel()
{
    QFETCH(QString, systemName);
    QFETCH(bool, synchronized);
    QFETCH(QString, alertText);
    // Only a non-empty system name sets a current version; "none chosen" leaves it unset.
    if (!systemName.isEmpty()) {
        VersionStruct current = versionOf(release("2.0", systemName));
        current.setIsSynchronized(synchronized);
        state->setCurrentGameVersion(current);
    }
    openPage();
    const bool chosen = !systemName.isEmpty();
    // Enabling the install button, the frame's animation and the shimmer alpha (0x80 or 0) all
    // follow whether a version is chosen.
    QCOMPARE(page->installButton()->isButtonEnabled(), chosen);
    QCOMPARE(page->installFrame()->animate(), chosen);
    QCOMPARE(page->installShimmerColor().alpha(), chosen ? 0x80 : 0);
    if (!chosen)
        return;
    // Called directly rather than through the button.
    page->installGames();
    const QList<DialogHost *> hosts = DialogHost::openHosts(window.get());
    if (alertText.isEmpty()) {
        QVERIFY(alerts.isEmpty());
        QCOMPARE(hosts.size(), 1);
        auto *dialog = qobject_cast<UpdateSoftwareDialogWidget *>(hosts[0]->content());
        QVERIFY(dialog);
        // The script is install.bat inside the chosen version's folder under the root, for example
        // <root>/arena_20/install.bat in native separators.
        QCOMPARE(dialog->scriptPath(), QDir::toNativeSeparators(root.filePath("arena_20/install.bat")));
        // The install dialog's box is 375 x 420.
        QCOMPARE(hosts[0]->boxGeometry().size(), QSize(375, 420));
    } else {
        QVERIFY(hosts.isEmpty());
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].title, QStringLiteral("Failed"));
        if (alertText == QLatin1String("*"))
            QVERIFY(!alerts[0].text.isEmpty()); // the folder rule's reason
        else
            QCOMPARE(alerts[0].text, alertText);
    }
}

void TestVersionsPage::installPanelCoversNoCard_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x800") << QSize(1024, 800);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// At rest and scrolled to the end, no card and no part of the scroll bar
// lies under the install panel.
void TestVersionsPage::installPanelCoversNoCard()
{
    QFETCH(QSize, size);
    QJsonArray list;
    // Seven releases, 1.0 to 1.6, dated 2024-01-01 to 2024-01-07, so the list must scroll at both
    // sizes.
    for (int i = 0; i < 7; ++i)
        list.append(release(QStringLiteral("1.%1").arg(i), QStringLiteral("arena_1%1").arg(i),
                            QStringLiteral("2024-01-0%1").arg(i + 1)));
    backend.setReply(kVersions, releases(list));
    window->resize(size);
    openPage();
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("versionsList"));
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Retried until the layout has made the list scrollable.
    QTRY_VERIFY(bar->maximum() > 0);

    // Maps a widget to window coordinates, so the panel, viewport, cards and scroll bar are
    // compared in one space.
    const auto place = [this](const QWidget *w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
    const QRect panel = place(page->installPanel());
    // The check runs at both ends of the scroll range.
    for (const int position : {bar->minimum(), bar->maximum()}) {
        bar->setValue(position);
        const QRect viewport = place(scroll->viewport());
        int seen = 0;
        for (VersionCardWidget *card : page->versionCards()) {
            // Only the part of a card inside the viewport counts; seen > 0 makes sure some card
            // was actually checked.
            const QRect shown = place(card) & viewport;
            seen += shown.isEmpty() ? 0 : 1;
            QVERIFY2(!shown.intersects(panel), qPrintable(card->version().version()));
        }
        QVERIFY(seen > 0);
        QVERIFY(!place(bar).intersects(panel));
    }
    // The last card is in sight at the end.
    QVERIFY(place(scroll->viewport()).contains(place(page->versionCards().last())));
}

void TestVersionsPage::walkthroughThreeStepsPersist()
{
    // Not done, so opening the page starts the walkthrough.
    state->setIsVersionsWalkthroughCompleted(false);
    openPage();
    QVERIFY(page->model()->isWalkthroughActive);
    // Retried because the controller may be created and shown after the opening is listed.
    QTRY_VERIFY(page->model()->versionsFirstStepsController
                && page->model()->versionsFirstStepsController->isShowing());
    WalkthroughController *controller = page->model()->versionsFirstStepsController;
    WalkthroughOverlay *overlay = controller->overlay();
    // The three targets in order: the first card's Open button, the install button, then the games
    // entry box.
    const QList<QWidget *> expected{page->versionCards().first()->openButton(), page->installButton(),
                                    page->gamesEntryBox()};
    for (int step = 0; step < 3; ++step) {
        QCOMPARE(controller->currentStep(), step);
        QCOMPARE(overlay->targetWidget(), expected[step]);
        // The hole in the overlay contains the centre of the current target.
        QVERIFY(overlay->holeRect().contains(expected[step]->mapTo(window.get(), expected[step]->rect().center())));
        QVERIFY(!state->isVersionsWalkthroughCompleted());
        // The step at index 1 is advanced by a click inside the hole, the others by a click at
        // (400, 300) on the overlay.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, step == 1 ? overlay->holeRect().center() : QPoint(400, 300));
    }
    // After the third step the walkthrough is saved as done and its controller, active flag, games
    // box and walkthroughKey properties are gone.
    QVERIFY(state->isVersionsWalkthroughCompleted());
    QCOMPARE(PreferencesStore::instance()->getBool(QStringLiteral("qv_isVersionsWalkthroughCompleted")),
             std::optional<bool>(true));
    QVERIFY(!page->model()->versionsFirstStepsController);
    QVERIFY(!page->model()->isWalkthroughActive);
    QVERIFY(!page->gamesEntryBox()->isVisible());
    QVERIFY(!page->installButton()->property("walkthroughKey").isValid());
    QVERIFY(!page->versionCards().first()->openButton()->property("walkthroughKey").isValid());

    // A page opened again does not start it.
    closePage();
    openPage();
    QVERIFY(!page->model()->isWalkthroughActive);
}

void TestVersionsPage::walkthroughSkipPersistsOnLeaving_data()
{
    QTest::addColumn<bool>("quitting");
    QTest::newRow("leaving the page") << false;
    QTest::newRow("quitting the program") << true;
}

void TestVersionsPage::walkthroughSkipPersistsOnLeaving()
{
    QFETCH(bool, quitting);
    state->setIsVersionsWalkthroughCompleted(false);
    openPage();
    QTRY_VERIFY(page->model()->versionsFirstStepsController
                && page->model()->versionsFirstStepsController->isShowing());
    // Guarded, since the skip is expected to delete the overlay.
    QPointer<WalkthroughOverlay> overlay = page->model()->versionsFirstStepsController->overlay();
    QTest::mouseClick(overlay->skipButton(), Qt::LeftButton);
    QTRY_VERIFY(!overlay);
    // Skipping ends the walkthrough at once but keeps its controller and does not yet save it as
    // done.
    QVERIFY(!page->model()->isWalkthroughActive);
    QTRY_VERIFY(!page->gamesEntryBox()->isVisible());
    QVERIFY(page->model()->versionsFirstStepsController); // kept until the page goes
    QVERIFY(!state->isVersionsWalkthroughCompleted());

    // Leaving the page saves the skip, unless the program is quitting.
    setApplicationQuittingForTesting(quitting);
    closePage();
    QCOMPARE(state->isVersionsWalkthroughCompleted(), !quitting);
    QCOMPARE(PreferencesStore::instance()->getBool(QStringLiteral("qv_isVersionsWalkthroughCompleted")),
             std::optional<bool>(!quitting));

    setApplicationQuittingForTesting(false);
    // A page opened again starts the walkthrough only when the quit left it unsaved.
    openPage();
    QCOMPARE(page->model()->isWalkthroughActive, quitting);
}

void TestVersionsPage::walkthroughWithoutCards()
{
    // An empty release list, so there are no cards and no Open button.
    backend.setReply(kVersions, releases({}));
    state->setIsVersionsWalkthroughCompleted(false);
    openPage();
    QVERIFY(page->versionCards().isEmpty());
    QTRY_VERIFY(page->model()->versionsFirstStepsController
                && page->model()->versionsFirstStepsController->isShowing());
    WalkthroughController *controller = page->model()->versionsFirstStepsController;
    // With no Open button the first step is left out and the walkthrough starts at step index 1.
    QCOMPARE(controller->currentStep(), 1); // no Open button: step 1 is left out
    // Two clicks on the overlay finish the two remaining steps.
    QTest::mouseClick(controller->overlay(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(controller->currentStep(), 2);
    QTest::mouseClick(controller->overlay(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(state->isVersionsWalkthroughCompleted());
}

void TestVersionsPage::bubblePiecesDrawByTheTable_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // arrow is the expected arrow's enum value, or -1 when the bubble has no arrow.
    QTest::addColumn<int>("arrow"); // -1: none
    QTest::addColumn<QRect>("place");
    // The expected rectangles fit a 500 x 200 frame with a 48 x 48 arrow: 226 is (500 - 48) / 2,
    // 452 is 500 - 48 and 152 is 200 - 48.
    QTest::newRow("step 3") << -1.0 << 1.0 << int(FrameArrowWidgetWidget::Arrow::Left) << QRect(0, 27, 48, 48);
    QTest::newRow("step 1") << -0.5 << 1.0 << int(FrameArrowWidgetWidget::Arrow::Up) << QRect(226, 0, 48, 48);
    QTest::newRow("right") << 1.0 << 0.0 << int(FrameArrowWidgetWidget::Arrow::Right) << QRect(452, 122, 48, 48);
    QTest::newRow("step 2") << 1.0 << -1.0 << int(FrameArrowWidgetWidget::Arrow::Down) << QRect(422, 152, 48, 48);
    // At (0, 0) no arrow is drawn.
    QTest::newRow("centre") << 0.0 << 0.0 << -1 << QRect();
}

void TestVersionsPage::bubblePiecesDrawByTheTable()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, arrow);
    QFETCH(QRect, place);
    // An empty text is expected to be shown as "-" in plain-text format.
    WalkthroghWidgetWidget bubble(QString(), x, y, 200);
    bubble.show();
    QCOMPARE(bubble.textLabel()->text(), QStringLiteral("-"));
    QCOMPARE(bubble.textLabel()->textFormat(), Qt::PlainText);
    FrameArrowWidgetWidget *frame = bubble.frameArrow();
    QVERIFY(frame);
    // Retried until the bubble's frame has reached 500 x 200.
    QTRY_COMPARE(frame->size(), QSize(500, 200));
    QCOMPARE(frame->arrow().has_value(), arrow >= 0);
    QCOMPARE(frame->arrowIcon() != nullptr, arrow >= 0);
    if (arrow >= 0) {
        QCOMPARE(int(*frame->arrow()), arrow);
        QCOMPARE(frame->arrowIcon()->geometry(), place);
    }
    // The inner frame is inset 27 px on every side: 446 is 500 - 54 and 146 is 200 - 54.
    QCOMPARE(frame->frame()->geometry(), QRect(27, 27, 446, 146));
}

void TestVersionsPage::flowRowsWrap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QPoint>>("places");
    QTest::addColumn<int>("height");
    // Three cards of 375 x 302 and a hidden one between the first two.
    QTest::newRow("two fit exactly") << 774 << QList<QPoint>{{0, 0}, {399, 0}, {0, 326}} << 628;
    // At 773 two no longer fit, so each card gets its own row: 3 x 302 + 2 x 24 = 954.
    QTest::newRow("one short of two") << 773 << QList<QPoint>{{0, 0}, {0, 326}, {0, 652}} << 954;
    // 2000 fits all three in one row, so the height is one card's 302.
    QTest::newRow("all in a row") << 2000 << QList<QPoint>{{0, 0}, {399, 0}, {798, 0}} << 302;
    // A card wider than the layout still takes a row of its own.
    QTest::newRow("narrower than a card") << 100 << QList<QPoint>{{0, 0}, {0, 326}, {0, 652}} << 954;
}

void TestVersionsPage::flowRowsWrap()
{
    QFETCH(int, width);
    QFETCH(QList<QPoint>, places);
    QFETCH(int, height);
    QWidget host;
    auto *flow = new FlowLayout(&host);
    QList<QWidget *> cards;
    for (int i = 0; i < 4; ++i) {
        auto *card = new QWidget(&host);
        card->setFixedSize(375, 302);
        flow->addWidget(card);
        cards << card;
    }
    // The hidden card is skipped by the layout and dropped from the list, so places index the
    // visible cards in order.
    cards[1]->hide();
    cards.removeAt(1);
    // The height reported for a width matches the height the cards actually use once laid out at
    // it.
    QCOMPARE(flow->heightForWidth(width), height);
    flow->setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < cards.size(); ++i)
        QCOMPARE(cards[i]->pos(), places[i]);

    // clear() leaves the layout with no items, so its height for any width is 0.
    flow->clear();
    QCOMPARE(flow->count(), 0);
    QCOMPARE(flow->heightForWidth(width), 0);
}

// The moc include below is needed because the test class declares Q_OBJECT in this .cpp file.
QTEST_MAIN(TestVersionsPage)
#include "test_versions_page.moc"
