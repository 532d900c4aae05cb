/*
 * Qt Test cases that check how screens get their models, how the periodic timer fires and stops,
 * when a form field controller signals, and how the platform alert helpers answer. Component
 * stands in for a screen: it asks createModel for a CountingModel in its constructor and calls
 * maybeDispose in its destructor. CountingModel counts initState and dispose calls, so each case
 * can check how often each ran. Timer cases wait by spinning the event loop (QTRY_ macros,
 * qWaitFor) beside a control timer rather than sleeping. Alert cases run once through
 * setPlatformAlertResponder, which replaces the box, and once with it cleared, so a real
 * QMessageBox appears and is answered from a zero-time timer.
 */
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/quorvin/form_field_controller.h"
#include "launcher/quorvin/instant_timer.h"
#include "qv_commons/quorvin_model.h"

#include <QSignalSpy>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

namespace {
// Does nothing but count lifecycle calls, so the tests can read how often initState and dispose
// ran.
struct CountingModel : QuorvinModel
{
    int inits = 0;
    int disposes = 0;
    void initState(QWidget *) override { ++inits; }
    void dispose() override { ++disposes; }
};

// A component that takes its model the way every screen does.
class Component : public QWidget
{
public:
    explicit Component(QWidget *parent = nullptr) : QWidget(parent)
    {
        model = createModel<CountingModel>(this);
    }
    // The tests expect maybeDispose to dispose a model the component made (disposes becomes 1) and
    // to leave a lent one alone (disposes stays 0).
    ~Component() override { model->maybeDispose(); }
    std::shared_ptr<CountingModel> model;
};
} // namespace

class ModelsTimersTest : public QObject
{
    Q_OBJECT
private slots:
    void ownModelIsDisposedWithComponent()
    {
        // Declared outside the inner scope so the counts can still be read after the component is
        // destroyed.
        std::shared_ptr<CountingModel> model;
        {
            Component component;
            model = component.model;
            QCOMPARE(model->inits, 1);
        }
        // Leaving the scope ran ~Component, whose maybeDispose disposed the component's own model.
        QCOMPARE(model->disposes, 1);
    }

    void lentModelLivesUntilItsOwnerDisposesIt()
    {
        QWidget parent;
        auto owned = std::make_shared<CountingModel>();
        int updates = 0;
        Component *first = nullptr;
        // The builder receives the host widget h and returns the child it builds; the Component
        // built there must pick up the lent model instead of making its own.
        QWidget *host = wrapWithModel<CountingModel>(
            owned, [&](QWidget *h) { return first = new Component(h); }, [&] { ++updates; }, &parent);
        QCOMPARE(first->model, owned);
        QVERIFY(!owned->disposeWithWidget);
        delete host;
        // Deleting host also deletes its child Component, whose destructor calls maybeDispose; the
        // lent model must survive it.
        QCOMPARE(owned->disposes, 0);

        // Built again on the same model: initState does not run twice.
        QWidget *again = wrapWithModel<CountingModel>(
            owned, [](QWidget *h) { return new Component(h); }, [&] { ++updates; }, &parent);
        // Still 1: the first wrap ran initState, and the second on the same model must not.
        QCOMPARE(owned->inits, 1);
        delete again;
        QCOMPARE(owned->disposes, 0);

        // Expected total: 10 from this callback plus exactly one call of a wrap's update callback,
        // 0 + 10 + 1 = 11.
        owned->updatePage([&] { updates += 10; });
        QCOMPARE(updates, 11);
        // Only the owner's explicit dispose ends the lent model.
        owned->dispose();
        QCOMPARE(owned->disposes, 1);
    }

    void modelIsFoundThroughIntermediateWidgets()
    {
        auto owned = std::make_shared<CountingModel>();
        QWidget root;
        // The model is registered on root, two levels above the Component built below.
        provideModel<CountingModel>(&root, owned);
        auto *middle = new QWidget(&root);
        auto *component = new Component(middle);
        QCOMPARE(component->model, owned);
        // Another type is not offered.
        struct Other : QuorvinModel {};
        // No Other is provided anywhere up the tree, so createModel must make a fresh one and
        // initialize it.
        auto other = createModel<Other>(component);
        QVERIFY(other);
        QVERIFY(other->isInitialized);
    }

    void timerCalls_data()
    {
        QTest::addColumn<bool>("startImmediately");
        QTest::newRow("immediately") << true;
        QTest::newRow("after one period") << false;
    }
    void timerCalls()
    {
        QFETCH(bool, startImmediately);
        // A period far longer than the test: a call seen here is the immediate one.
        int calls = 0;
        auto slow = InstantTimer::periodic(std::chrono::minutes(10), [&](InstantTimer &) { ++calls; }, startImmediately);
        QVERIFY(isActive(slow));
        // Even with startImmediately, periodic must not run the callback before returning; the
        // first call is queued.
        QCOMPARE(calls, 0); // never from inside periodic()
        // A zero-time call queued after it runs after the immediate one.
        bool turned = false;
        // Queued after periodic, so once it has run, any immediate call queued earlier has run
        // too.
        QTimer::singleShot(0, [&] { turned = true; });
        QTRY_VERIFY(turned);
        // A ten-minute period cannot have elapsed, so the count is 1 only in the immediate row.
        QCOMPARE(calls, startImmediately ? 1 : 0);

        // And it calls again every period.
        int ticks = 0;
        auto fast = InstantTimer::periodic(std::chrono::milliseconds(20), [&](InstantTimer &) { ++ticks; }, startImmediately);
        QTRY_VERIFY(ticks >= 3);
    }

    void cancelledTimerNeverCallsAgain()
    {
        // A live timer of the same period beside each case: once it has ticked
        // a few times, a call of the stopped one would have come too.
        int controlTicks = 0;
        // Waits for `more` ticks beyond the current count and gives false if 5000 ms pass first.
        auto waitForControlTicks = [&](int more) {
            const int target = controlTicks + more;
            return QTest::qWaitFor([&] { return controlTicks >= target; }, 5000);
        };
        auto control = InstantTimer::periodic(std::chrono::milliseconds(20), [&](InstantTimer &) { ++controlTicks; }, true);

        int calls = 0;
        auto timer = InstantTimer::periodic(std::chrono::milliseconds(20), [&](InstantTimer &) { ++calls; }, true);
        // Cancelled before the event loop runs, so even the queued immediate call must be dropped.
        timer->cancel();
        QVERIFY(!timer->isActive());
        QVERIFY(waitForControlTicks(3));
        QCOMPARE(calls, 0);

        // Destroyed before its immediate call: nothing runs either.
        auto dropped = InstantTimer::periodic(std::chrono::milliseconds(20), [&](InstantTimer &) { ++calls; }, true);
        // Destroying the timer before the loop runs must drop its queued immediate call.
        dropped.reset();
        QVERIFY(waitForControlTicks(3));
        QCOMPARE(calls, 0);

        // Cancelled from inside its own callback.
        auto self = InstantTimer::periodic(std::chrono::milliseconds(20), [&](InstantTimer &t) {
            ++calls;
            t.cancel();
        });
        // Waits for the first call, which cancels the timer from inside the callback.
        QTRY_COMPARE(calls, 1);
        QVERIFY(waitForControlTicks(3));
        QCOMPARE(calls, 1);
        // An empty pointer counts as inactive rather than failing.
        QVERIFY(!isActive(std::unique_ptr<InstantTimer>()));
    }

    void formFieldControllerNotifiesOnChangeOnly()
    {
        FormFieldController<QString> controller(QStringLiteral("en"));
        QSignalSpy spy(&controller, &FormFieldNotifier::valueChanged);
        // Resetting while already at the initial value "en" must not signal.
        controller.reset();
        QCOMPARE(spy.count(), 0);
        controller.setValue(QStringLiteral("de"));
        controller.setValue(QStringLiteral("de"));
        // Setting "de" twice signals only once, because the second set changes nothing.
        QCOMPARE(spy.count(), 1);
        controller.reset();
        QCOMPARE(controller.value(), std::optional<QString>(QStringLiteral("en")));
        // Resetting from "de" back to "en" is a change, so a second signal follows.
        QCOMPARE(spy.count(), 2);
    }

    // Closed never confirms, and the Ok kind gives no result, so its row expects false whatever
    // the answer.
    void alertsAnsweredThroughSeam_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("confirmed");
        using K = PlatformAlertKind;
        using A = PlatformAlertAnswer;
        QTest::newRow("ok/cancel ok") << int(K::OkCancel) << int(A::Ok) << true;
        QTest::newRow("ok/cancel cancel") << int(K::OkCancel) << int(A::Cancel) << false;
        QTest::newRow("ok/cancel esc") << int(K::OkCancel) << int(A::Closed) << false;
        QTest::newRow("delete yes") << int(K::Delete) << int(A::Yes) << true;
        QTest::newRow("delete no") << int(K::Delete) << int(A::No) << false;
        QTest::newRow("delete closed") << int(K::Delete) << int(A::Closed) << false;
        QTest::newRow("ok") << int(K::Ok) << int(A::Ok) << false;
    }
    void alertsAnsweredThroughSeam()
    {
        QFETCH(int, kind);
        QFETCH(int, answer);
        QFETCH(bool, confirmed);
        QList<std::tuple<PlatformAlertKind, QString, QString>> asked;
        // Records each question and returns the row's answer; the test expects exactly one
        // question, with title and markup text passed on unchanged.
        setPlatformAlertResponder([&](PlatformAlertKind k, const QString &title, const QString &text) {
            asked.append({k, title, text});
            return PlatformAlertAnswer(answer);
        });
        bool result = false;
        switch (PlatformAlertKind(kind)) {
        case PlatformAlertKind::Ok:
            showOkPlatformAlert(QStringLiteral("Title"), QStringLiteral("<b>text</b>"));
            break;
        case PlatformAlertKind::OkCancel:
            result = showOkCancelDialogue(QStringLiteral("Title"), QStringLiteral("<b>text</b>"));
            break;
        case PlatformAlertKind::Delete:
            result = showDeleteDialogue(QStringLiteral("Title"), QStringLiteral("<b>text</b>"));
            break;
        }
        // Cleared before the checks, since a failing QCOMPARE returns early and would leave the
        // responder set for later cases.
        setPlatformAlertResponder({});
        QCOMPARE(result, confirmed);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(int(std::get<0>(asked.first())), kind);
        QCOMPARE(std::get<1>(asked.first()), QStringLiteral("Title"));
        QCOMPARE(std::get<2>(asked.first()), QStringLiteral("<b>text</b>"));
    }

    // Without the seam the real box comes up: plain text, the buttons of its
    // kind, and the button pressed is the answer.
    void realBoxIsPlainAndAnswers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("confirmed");
        using K = PlatformAlertKind;
        // Presses are QMessageBox standard buttons; the plain Ok kind returns nothing, so it
        // expects false.
        QTest::newRow("ok") << int(K::Ok) << int(QMessageBox::Ok) << false;
        QTest::newRow("ok/cancel ok") << int(K::OkCancel) << int(QMessageBox::Ok) << true;
        QTest::newRow("ok/cancel cancel") << int(K::OkCancel) << int(QMessageBox::Cancel) << false;
        QTest::newRow("delete yes") << int(K::Delete) << int(QMessageBox::Yes) << true;
        QTest::newRow("delete no") << int(K::Delete) << int(QMessageBox::No) << false;
    }
    void realBoxIsPlainAndAnswers()
    {
        QFETCH(int, kind);
        QFETCH(int, press);
        QFETCH(bool, confirmed);
        // With no responder, the helpers must show a real QMessageBox.
        setPlatformAlertResponder({});
        // Markup, an image reference and non-Latin text: the box must show it as plain text,
        // unchanged.
        const QString hostile = QStringLiteral("<b>Ошибка</b> <img src=\"file:///etc/hostname\"> 错误");
        QString seenText, seenTitle;
        // Starts as RichText, so the check fails if the box never appeared and the timer returned
        // early.
        Qt::TextFormat seenFormat = Qt::RichText;
        bool hadButton = false;
        // Queued before the helper is called, so it runs inside the box's modal loop, when the box
        // is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenFormat = box->textFormat();
            // If the box lacks the button for the row, reject closes it instead and hadButton
            // stays false, so the test fails rather than hangs.
            if (QAbstractButton *button = box->button(QMessageBox::StandardButton(press))) {
                hadButton = true;
                button->click();
            } else {
                box->reject();
            }
        });
        bool result = false;
        switch (PlatformAlertKind(kind)) {
        case PlatformAlertKind::Ok:
            showOkPlatformAlert(QStringLiteral("Title"), hostile);
            break;
        case PlatformAlertKind::OkCancel:
            result = showOkCancelDialogue(QStringLiteral("Title"), hostile);
            break;
        case PlatformAlertKind::Delete:
            result = showDeleteDialogue(QStringLiteral("Title"), hostile);
            break;
        }
        QVERIFY(hadButton);
        QCOMPARE(seenFormat, Qt::PlainText);
        QCOMPARE(seenText, hostile);
        QCOMPARE(seenTitle, QStringLiteral("Title"));
        QCOMPARE(result, confirmed);
    }
};

QTEST_MAIN(ModelsTimersTest)
#include "test_models_timers.moc"
