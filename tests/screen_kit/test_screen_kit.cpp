// The pieces every screen shares: the in-window dialog host, the focus drop on
// a free tap, masked input, the keyed debouncer, the venue settings file and
// the page frame with the rail.
#include "launcher/quorvin/dialog_host.h"
#include "launcher/venue_settings.h"
#include "launcher/widgets/page_frame/page_frame.h"
#include "launcher/widgets/side_nav/side_nav_model.h"
#include "launcher/widgets/side_nav/side_nav_widget.h"
#include "qv_commons/focus_drop.h"
#include "qv_commons/keyed_debouncer.h"
#include "qv_commons/masked_input.h"
#include "qv_commons/timed_passes.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A shown 800x600 window holding a line edit, a label and a button in one column, used as the
// opener and tap target by several tests.
struct Window
{
    QWidget window;
    QLineEdit *field = nullptr;
    QLabel *label = nullptr;
    QPushButton *button = nullptr;

    Window()
    {
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        label = new QLabel(QStringLiteral("free"), &window);
        button = new QPushButton(QStringLiteral("press"), &window);
        layout->addWidget(field);
        // Stretch 1 gives the label all the spare height, so it is the large free area taps can
        // land on.
        layout->addWidget(label, 1);
        layout->addWidget(button);
        window.show();
        // Waits for the window to be exposed, since taps and focus changes need a visible window.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

class TestScreenKit : public QObject
{
    Q_OBJECT

private slots:
    // A long build in passes lets the UI's timers (the paint clock, an
    // animation, a watchdog) run between every two passes, and between the
    // work that started the run and its first pass: each pass here outlasts
    // the timer's interval, so the timer is due at every pass's end.
    void timersRunBetweenEveryTwoPasses()
    {
        // Each item below busies the thread for 2 ms, twice the timer's 1 ms interval, so by the
        // end of any pass that ran an item the timer is overdue.
        TimedPasses::setBudgetForTesting(std::chrono::milliseconds(4));
        // Restores the default budget, nullopt, even when a check fails and returns early.
        const auto restore = qScopeGuard([] { TimedPasses::setBudgetForTesting(std::nullopt); });
        TimedPasses passes(this);
        int ticks = 0;
        int passesWithoutTick = 0;
        QTimer tick;
        // A precise timer keeps the 1 ms interval from being coarsened, which could let a pass end
        // with no tick due.
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        int ticksAtLastPass = 0;
        // After each pass a miss is counted when no tick came since the previous pass ended, and
        // the tick count becomes the new baseline.
        connect(&passes, &TimedPasses::passEnded, this, [&] {
            if (ticks == ticksAtLastPass)
                ++passesWithoutTick;
            ticksAtLastPass = ticks;
        });
        auto busy = [] {
            QElapsedTimer clock;
            clock.start();
            // Spins for 2,000,000 ns, 2 ms, without returning to the event loop, so no timer can
            // fire inside an item.
            while (clock.nsecsElapsed() < 2'000'000) {
            }
        };
        tick.start();
        // The run starts at the end of a long piece of work (a list's answer
        // read), with the timer due.
        bool started = false;
        // Run from the event loop after the timer has started; the 2 ms spin makes a tick due, and
        // the baseline is taken just before start, so the first pass counts as a miss unless the
        // tick fires between start() and it.
        QTimer::singleShot(0, this, [&] {
            busy();
            ticksAtLastPass = ticks;
            // Sixty items; the callback is handed the item index, which this test does not use.
            passes.start(60, [&](qsizetype) { busy(); });
            started = true;
        });
        QTRY_VERIFY(started);
        // Sixty items of 2 ms take about 120 ms, well within the QTRY default timeout.
        QTRY_VERIFY(!passes.isRunning());
        QCOMPARE(passesWithoutTick, 0);
    }

    void dialogCentredAndShrunkToWindow();
    void outsideTapClosesOnlyOnRequest_data();
    void outsideTapClosesOnlyOnRequest();
    void doneRunsOnceAndNotForAGoneOpener();
    void keysStayInTheTopDialog();

    void freeTapDropsFocus_data();
    void freeTapDropsFocus();

    void maskReducesInput_data();
    void maskReducesInput();
    void maskedFieldFiltersPaste();

    void debouncerRunsLastActionOnce();

    void venueFileCreatedWithEveryKey();
    void venueValuesReadAndBrokenFileKept();

    void railFrameLendsItsModel();
};

void TestScreenKit::dialogCentredAndShrunkToWindow()
{
    Window w;
    auto *box = new QWidget;
    // The dialog asks for a 300x200 box, no closing on an outside tap and a transparent colour;
    // the host is found through the opener label.
    DialogHost *host = DialogHost::show(w.label, box, {QSize(300, 200), false, Qt::transparent});
    QVERIFY(host);
    QCOMPARE(host->geometry(), w.window.rect());
    // Centred in 800x600: (800-300)/2 = 250 and (600-200)/2 = 200.
    QCOMPARE(host->boxGeometry(), QRect(250, 200, 300, 200));
    w.window.resize(900, 700);
    // After the resize to 900x700 the box moves to (300, 250); polled because the host follows the
    // resize event.
    QTRY_COMPARE(host->boxGeometry(), QRect(300, 250, 300, 200));

    auto *big = new QWidget;
    DialogHost *second = DialogHost::show(w.label, big, {QSize(2000, 300), false, Qt::transparent});
    // The requested width of 2000 is cut to the window's 900.
    QCOMPARE(second->boxGeometry().width(), 900);
    // The second dialog stacks over the first instead of replacing it, and openHosts lists both in
    // the order they opened.
    QCOMPARE(DialogHost::openHosts(&w.window), (QList<DialogHost *>{host, second}));
}

void TestScreenKit::outsideTapClosesOnlyOnRequest_data()
{
    QTest::addColumn<bool>("closeOnOutsideTap");
    QTest::addColumn<QPoint>("tap");
    QTest::addColumn<bool>("closed");
    // (10, 10) lies outside the box that spans (250, 200) to (550, 400); (400, 300) lies inside
    // it.
    QTest::newRow("outside, asked") << true << QPoint(10, 10) << true;
    QTest::newRow("outside, not asked") << false << QPoint(10, 10) << false;
    QTest::newRow("inside, asked") << true << QPoint(400, 300) << false;
}

void TestScreenKit::outsideTapClosesOnlyOnRequest()
{
    QFETCH(bool, closeOnOutsideTap);
    QFETCH(QPoint, tap);
    QFETCH(bool, closed);
    Window w;
    int done = 0;
    DialogHost *host = DialogHost::show(w.label, new QWidget, {QSize(300, 200), closeOnOutsideTap, Qt::transparent},
                                        [&done] { ++done; });
    QPointer<DialogHost> guard(host);
    // The click goes to whatever child sits under the point, so an inside tap lands on the box;
    // with no child, the host itself is clicked.
    QWidget *target = host->childAt(tap) ? host->childAt(tap) : host;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(host, tap));
    // The done callback runs only when the tap actually closed the dialog.
    QCOMPARE(done, closed ? 1 : 0);
    if (closed)
        QTRY_VERIFY(!guard);
    else
        QVERIFY(guard && guard->isVisible());
}

void TestScreenKit::doneRunsOnceAndNotForAGoneOpener()
{
    Window w;
    int done = 0;
    DialogHost *host = DialogHost::show(w.label, new QWidget, {QSize(100, 100), false, Qt::transparent},
                                        [&done] { ++done; });
    host->closeDialog();
    // A second close does not run the callback again: the count stays at 1.
    host->closeDialog();
    QCOMPARE(done, 1);

    auto *opener = new QLabel(&w.window);
    int lateDone = 0;
    auto *box = new QWidget;
    DialogHost *second = DialogHost::show(opener, box, {QSize(100, 100), false, Qt::transparent},
                                          [&lateDone] { ++lateDone; });
    // With the opener deleted, closeDialogOf still finds the host by its box and closes it, but
    // the callback is skipped.
    delete opener;
    QVERIFY(DialogHost::closeDialogOf(box));
    QCOMPARE(lateDone, 0);
    QVERIFY(second);
}

void TestScreenKit::keysStayInTheTopDialog()
{
    Window w;
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    auto *box = new QWidget;
    auto *inner = new QLineEdit(box);
    DialogHost::show(w.label, box, {QSize(300, 100), false, Qt::transparent});
    // Opening the dialog moves focus to the line edit inside its box.
    QTRY_VERIFY(inner->hasFocus());
    // Even a key sent straight at the field below does not reach it.
    QTest::keyClicks(w.field, QStringLiteral("x"));
    QCOMPARE(w.field->text(), QString());
    QTest::keyClicks(inner, QStringLiteral("ok"));
    QCOMPARE(inner->text(), QStringLiteral("ok"));
}

void TestScreenKit::freeTapDropsFocus_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("fieldKeepsFocus");
    // Taps on the label or the scroll area's viewport drop the field's focus; a tap on the field
    // keeps it; the button takes the tap itself, which also moves focus off the field.
    QTest::newRow("free label") << "label" << false;
    QTest::newRow("the field itself") << "field" << true;
    QTest::newRow("scroll area's free space") << "scroll" << false;
    QTest::newRow("a button takes its own tap") << "button" << false;
}

void TestScreenKit::freeTapDropsFocus()
{
    QFETCH(QString, target);
    QFETCH(bool, fieldKeepsFocus);
    Window w;
    auto *scroll = new QScrollArea(&w.window);
    w.window.layout()->addWidget(scroll);
    // Installed on the window before the field gets focus, so every tap below passes through it.
    dropFocusOnFreeTap(&w.window);
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    QWidget *tapped = target == "label" ? static_cast<QWidget *>(w.label)
                      : target == "field" ? static_cast<QWidget *>(w.field)
                      : target == "scroll" ? scroll->viewport()
                                           : static_cast<QWidget *>(w.button);
    QTest::mouseClick(tapped, Qt::LeftButton);
    QCOMPARE(w.field->hasFocus(), fieldKeepsFocus);
    // tapTakenByControl is true for the button and the field, and false for the label and the
    // viewport.
    if (target == "button")
        QVERIFY(tapTakenByControl(w.button, &w.window));
    else
        QCOMPARE(tapTakenByControl(tapped, &w.window), fieldKeepsFocus);
}

void TestScreenKit::maskReducesInput_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Each "#" takes one digit, non-digits are dropped, and digits beyond the mask are cut:
    // "12ab34567" keeps its first six digits, "123456".
    QTest::newRow("pasted letters") << "######" << "12ab34567" << "123456";
    QTest::newRow("short") << "######" << "1 2" << "12";
    QTest::newRow("no digits") << "######" << "abc" << "";
    // Non-ASCII digits do not count, so only the "3" survives.
    QTest::newRow("other digits are no digits") << "######" << "١٢3" << "3";
    // A mask literal is inserted when the input skips it and kept when it is typed: "1234" becomes
    // "12-34".
    QTest::newRow("literal put in") << "##-##" << "1234" << "12-34";
    QTest::newRow("literal typed") << "##-##" << "12-3" << "12-3";
}

void TestScreenKit::maskReducesInput()
{
    QFETCH(QString, mask);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(applyInputMask(input, mask), expected);
}

void TestScreenKit::maskedFieldFiltersPaste()
{
    QLineEdit field;
    // The free setInputMask hooks the mask into the field's edits, so an insert is reduced the
    // same way applyInputMask reduces text.
    setInputMask(&field, QStringLiteral("######"));
    field.insert(QStringLiteral("12ab34567"));
    QCOMPARE(field.text(), QStringLiteral("123456"));
    // A seventh digit typed into the full six-digit mask is dropped.
    QTest::keyClicks(&field, QStringLiteral("9"));
    QCOMPARE(field.text(), QStringLiteral("123456"));
}

void TestScreenKit::debouncerRunsLastActionOnce()
{
    QObject owner;
    // Parented to owner, so it is freed with owner at the end of the test.
    auto *debouncer = new KeyedDebouncer(&owner);
    QStringList ran;
    debouncer->run("pin", 30, [&] { ran << "first"; });
    // A second run with the same key replaces the pending first action, so only "second" runs
    // after 30 ms.
    debouncer->run("pin", 30, [&] { ran << "second"; });
    debouncer->run("other", 30, [&] { ran << "other"; });
    // Cancelling drops the "other" action before it ever runs.
    debouncer->cancel("other");
    QVERIFY(debouncer->isPending("pin"));
    QTRY_COMPARE(ran, QStringList{"second"});
    QVERIFY(!debouncer->isPending("pin"));
    // Waiting twice the delay shows the action does not run a second time.
    QTest::qWait(60);
    QCOMPARE(ran, QStringList{"second"});
}

void TestScreenKit::venueFileCreatedWithEveryKey()
{
    // With the file removed, reload creates it again, with each key present and empty.
    QFile::remove(VenueSettings::filePath());
    VenueSettings::reload();
    // A value with no entry reads as an empty string.
    QCOMPARE(VenueSettings::value(VenueSettings::kTelegramBotRu), QString());
    QFile file(VenueSettings::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (const char *key : {VenueSettings::kStartingPageVideoUrl, VenueSettings::kDefaultLocationImageUrl,
                            VenueSettings::kTelegramBotRu, VenueSettings::kTelegramBotInternational})
        QVERIFY2(object.contains(QLatin1String(key)) && object.value(QLatin1String(key)).toString().isEmpty(), key);
}

void TestScreenKit::venueValuesReadAndBrokenFileKept()
{
    // setValue writes the file and returns true; after a reload the non-ASCII value reads back
    // unchanged.
    QVERIFY(VenueSettings::setValue(VenueSettings::kTelegramBotRu, QStringLiteral("https://t.me/бот")));
    VenueSettings::reload();
    QCOMPARE(VenueSettings::value(VenueSettings::kTelegramBotRu), QStringLiteral("https://t.me/бот"));

    {
        QFile file(VenueSettings::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This JSON lacks its closing brace, so it cannot be parsed.
        file.write("{\"telegramBotRu\": \"x\", \"portraits\": [\"a\", 3, \"b\"]");
    }
    VenueSettings::reload();
    // An unreadable file yields empty values, and the check below shows the file is left as
    // written and not replaced.
    QCOMPARE(VenueSettings::value(VenueSettings::kTelegramBotRu), QString());
    QFile file(VenueSettings::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("{\"telegramBotRu\": \"x\""));
    file.close();

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A valid file whose list mixes strings with the number 3.
    file.write("{\"portraits\": [\"a\", 3, \"b\"]}");
    file.close();
    VenueSettings::reload();
    // list keeps only the string entries, dropping the 3.
    QCOMPARE(VenueSettings::list("portraits"), (QStringList{"a", "b"}));
}

void TestScreenKit::railFrameLendsItsModel()
{
    QWidget page;
    page.resize(1024, 800);
    auto model = std::make_shared<SideNavModel>();
    int updates = 0;
    // Selects rail index 3 and passes a callback the model invokes on updatePage; the returned
    // frame exposes the layout, the rail and the content area.
    PageFrameWithRail frame = setUpPageFrame(&page, model, 3, [&updates] { ++updates; });
    auto *content = new QLabel(QStringLiteral("content"));
    frame.layout->addWidget(content);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *rail = page.findChild<SideNavWidget *>();
    QVERIFY(rail);
    QCOMPARE(rail->selectedIndex(), 3);
    QCOMPARE(rail->model(), model);
    QCOMPARE(frame.rail->width(), SideNavWidget::kWidth);
    // The content area starts right where the rail ends.
    QCOMPARE(frame.content->geometry().left(), SideNavWidget::kWidth);
    // The content sits at least 32 px below the page's top edge.
    QVERIFY(content->mapTo(&page, QPoint(0, 0)).y() >= 32);
    model->updatePage();
    QCOMPARE(updates, 1);
    // The caller lent the model, so it is not marked for disposal with the widget.
    QVERIFY(!model->disposeWithWidget);
}

// Qt Test builds the application object and runs the slots in declaration order.
QTEST_MAIN(TestScreenKit)
#include "test_screen_kit.moc"
