// The settings page and the system information dialog: the zone change both
// share, log-out, the downloads root check, the once-read controls, the right
// panel by width, and the dialog's type rules, zone code field and PIN.
#include "launcher/actions/change_game_zone.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/dialogs/information_dialogue/information_dialogue_model.h"
#include "launcher/dialogs/information_dialogue/information_dialogue_widget.h"
#include "launcher/dialogs/information_dialogue/show_information_dialogue.h"
#include "launcher/dialogs/titles_dialog/titles_dialog_widget.h"
#include "launcher/environment_values.h"
#include "launcher/pages/settings_page/downloads_root_check.h"
#include "launcher/pages/settings_page/settings_logo.h"
#include "launcher/pages/settings_page/settings_page_model.h"
#include "launcher/pages/settings_page/settings_page_widget.h"
#include "launcher/pages/settings_page/settings_side_panel.h"
#include "launcher/pages/starting_page/starting_page_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/app/launcher_routes.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/widget_host.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QtTest>

using Host = testsupport::WidgetHost;

namespace {

// Builds a device record for the tests. A null code or title leaves that field unset, so
// record(QString(), ...) gives a record with no zone code at all. The location name is always
// "Hall " followed by the code, which is why openingTextAndHint expects "Hall Z1" as the
// placeholder. The server type defaults to 0.
DeviceStruct record(const QString &code, const QString &title, qint64 serverType = 0)
{
    DeviceStruct d;
    // The check is isNull rather than isEmpty, so a non-null empty string would still be set as
    // the code.
    if (!code.isNull())
        d.setGameZoneCode(code);
    if (!title.isNull())
        d.setGameZoneTitle(title);
    d.setServerType(serverType);
    d.setLocationName(QStringLiteral("Hall ") + code);
    return d;
}

// The version is marked synchronized so that tests can watch that flag being cleared, or the whole
// stored version being wiped, after a root or zone change.
VersionStruct adoptedVersion()
{
    VersionStruct v;
    v.setVersion(QStringLiteral("1.2"));
    v.setSystemName(QStringLiteral("game_1_2"));
    v.setIsSynchronized(true);
    return v;
}

// As a click in the open menu does it: the box moves to the item, then reports it.
void pick(QuorvinDropDown<QString> *dropDown, int index)
{
    // Setting the index before emitting activated follows the order of a real click. Tests that
    // only emit activated leave the box index where it was.
    dropDown->comboBox()->setCurrentIndex(index);
    emit dropDown->comboBox()->activated(index);
}

// The paint events a window's widgets get, each with the rectangle it
// covers in the window.
class PaintWatch : public QObject
{
public:
    // The filter sits on qApp, so it sees paint events for every widget and then keeps only those
    // in this window. The destructor removes the filter so later tests are not watched.
    explicit PaintWatch(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    struct Paint
    {
        QWidget *widget;
        QRect rect;
    };
    QList<Paint> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->window() == m_window) {
                // A paint event's rectangle is in the painted widget's own coordinates. Mapping
                // its top-left into the window puts every recorded rectangle in one coordinate
                // system, which lets them be compared with the logo's box.
                const QRect r = static_cast<QPaintEvent *>(event)->rect();
                paints.append({widget, QRect(widget->mapTo(m_window, r.topLeft()), r.size())});
            }
        }
        // Returning false passes every event on to its widget, so the watch only records and never
        // changes painting.
        return false;
    }

private:
    QWidget *m_window;
};

// One platform alert as the test responder received it. The message text is dropped; only the kind
// and title are compared.
struct Question
{
    PlatformAlertKind kind;
    QString title;
};

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in init on a freshly removed file. Each test therefore starts with no stored keys,
    // and state() is bound to this store.
    std::unique_ptr<PreferencesStore> m_store;
    QList<Question> m_questions;
    // This is the answer given to every alert whose kind is not Ok. Alerts of kind Ok are always
    // answered Ok.
    PlatformAlertAnswer m_answer = PlatformAlertAnswer::Ok;

    QVAppState *state() { return QVAppState::instance(); }

    QString stored(const QString &key)
    {
        // Opening a second store on the same file gives the value as written to disk rather than
        // as held by m_store.
        PreferencesStore reread(m_store->filePath());
        return reread.getString(key).value_or(QStringLiteral("<none>"));
    }

    // Two coded zones and one record without a code; Z1 in force.
    void signInToZ1()
    {
        // The second record has server type -1, and the third has no zone code. The zone code is
        // set before the device.
        state()->devices = {record("Z1", "Zone one"), record("Z2", "Zone two", -1), record(QString(), "No code")};
        state()->setGameZoneCode(QStringLiteral("Z1"));
        state()->setDevice(state()->devices.first());
        state()->setCurrentGameVersion(adoptedVersion());
        // Both reload flags are cleared so that a zone change which sets them can be seen.
        state()->isGamesReloadRequired = false;
        state()->isVersionsReloadRequired = false;
    }

private slots:
    void initTestCase()
    {
        QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
        QVLocalizations::initialize();
    }

    void init()
    {
        // Removing the file before the store is built means no key survives from an earlier test,
        // even though m_dir lasts for the whole run.
        QFile::remove(m_dir.filePath("prefs.json"));
        m_store = std::make_unique<PreferencesStore>(m_dir.filePath("prefs.json"));
        // The shared state is reset first and then bound to the new store, so setters write into
        // this test's file.
        state()->reset();
        state()->initializePersistedState(m_store.get());
        QVLanguageController::instance()->setLocale(QStringLiteral("en"));
        m_questions.clear();
        m_answer = PlatformAlertAnswer::Ok;
        // Every alert is recorded. A test sets m_answer to Cancel to decline a confirmation, while
        // plain Ok alerts still get Ok.
        setPlatformAlertResponder([this](PlatformAlertKind kind, const QString &title, const QString &) {
            m_questions.append({kind, title});
            return kind == PlatformAlertKind::Ok ? PlatformAlertAnswer::Ok : m_answer;
        });
        // Cleared so that pages built later see no partner address unless a test sets one, as
        // partnerButtonNeedsAnAddress does.
        QVDevEnvironmentValues::instance().partnerSite.clear();
    }

    void cleanup()
    {
        // Both test hooks are reset here. The url opener set in partnerButtonNeedsAnAddress
        // captures a local list by reference, so it must not outlive that test.
        setPlatformAlertResponder({});
        setUrlOpenerForTesting({});
    }

    // --- the zone change ------------------------------------------------

    void zonePickWithOkStoresEverythingThenNotifiesOnce()
    {
        signInToZ1();
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        QuorvinDropDown<QString> *dropDown = page->zoneDropDown();
        QVERIFY(dropDown && dropDown->isVisible());
        // The record without a code offers no zone to switch to.
        QCOMPARE(dropDown->params().options, (QList<QString>{"Z1", "Z2"}));
        QCOMPARE(dropDown->shownText(), QStringLiteral("Zone one"));

        // What the store holds at the moment screens are told.
        int notifications = 0;
        QStringList atNotification;
        QObject listener;
        // The listener takes its snapshot at the moment changed fires. The comparison below
        // therefore proves that every value was written before the single notification, not after
        // it.
        connect(state(), &QVAppState::changed, &listener, [&] {
            ++notifications;
            atNotification = {QString::number(state()->isGamesReloadRequired),
                              QString::number(state()->isVersionsReloadRequired), stored("qv_currentGameVersion"),
                              stored("qv_gameZoneCode"), stored("qv_device")};
        });
        // This emits activated without moving the box index first. The box is still expected to
        // show "Zone two" afterwards.
        emit dropDown->comboBox()->activated(1);

        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions.first().kind, PlatformAlertKind::OkCancel);
        QCOMPARE(m_questions.first().title, QStringLiteral("Changing Game Zone"));
        QCOMPARE(notifications, 1);
        // At notification time both reload flags read "1", the current game version has been
        // written as "{}", the code is Z2, and the device is the second record, serialized.
        QCOMPARE(atNotification, (QStringList{"1", "1", "{}", "Z2", state()->devices.at(1).serialize()}));
        QCOMPARE(dropDown->shownText(), QStringLiteral("Zone two"));
        // The model keeps the confirmed answer of the question it asked.
        QCOMPARE(page->model()->zoneChangeAnswer, std::optional<bool>(true));
    }

    void zonePickWithCancelChangesNothingAndAsksOnce()
    {
        signInToZ1();
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        // This snapshots the raw bytes of the preferences file, so the comparison below catches
        // any write, even a rewrite of the same values.
        const QByteArray before = [&] {
            QFile f(m_store->filePath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QSignalSpy notified(state(), &QVAppState::changed);
        // The confirmation is declined, so nothing may be stored or notified.
        m_answer = PlatformAlertAnswer::Cancel;
        emit page->zoneDropDown()->comboBox()->activated(1);

        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(notified.count(), 0);
        QFile f(m_store->filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(page->zoneDropDown()->currentValue(), std::optional<QString>("Z1"));
        QCOMPARE(page->zoneDropDown()->shownText(), QStringLiteral("Zone one"));
        // After a cancel, the model holds no pending drop-down value.
        QVERIFY(!page->model()->zoneDropDownValue);

        // The zone in force picked again is no pick.
        emit page->zoneDropDown()->comboBox()->activated(0);
        // Picking Z1, the zone already in force, raises no second question, so the count stays at
        // one.
        QCOMPARE(m_questions.size(), 1);
    }

    // Two records of one zone code (its local and cloud servers) are two
    // options, each with its own record's title; either pick stores the code.
    void zoneRecordsOfOneCodeKeepTheirOwnTitles()
    {
        // Records 0 and 2 share code Z1 with server types 1 and -1, and Z2 is in force at index 1.
        state()->devices = {record("Z1", "Arena Zone (local)", 1), record("Z2", "Zone two"),
                            record("Z1", "Arena Zone (cloud)", -1)};
        state()->setGameZoneCode(QStringLiteral("Z2"));
        state()->setDevice(state()->devices.at(1));
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        QuorvinDropDown<QString> *dropDown = page->zoneDropDown();
        QVERIFY(dropDown);
        // Each record is its own item, so the two Z1 records give three items, not two.
        QCOMPARE(dropDown->comboBox()->count(), 3);
        QCOMPARE(dropDown->comboBox()->itemText(0), QStringLiteral("Arena Zone (local)"));
        QCOMPARE(dropDown->comboBox()->itemText(1), QStringLiteral("Zone two"));
        QCOMPARE(dropDown->comboBox()->itemText(2), QStringLiteral("Arena Zone (cloud)"));

        // The cloud Z1 record is picked through the full click order, so the box index is moved to
        // 2 first.
        pick(dropDown, 2);
        QCOMPARE(m_questions.size(), 1);
        // Picking the second record of a code still asks once and stores that code.
        QCOMPARE(state()->gameZoneCode(), QStringLiteral("Z1"));
        // The first record of the code is the one stored, and the one shown.
        QCOMPARE(state()->device().serialize(), state()->devices.at(0).serialize());
        QCOMPARE(dropDown->shownText(), QStringLiteral("Arena Zone (local)"));
        // Item texts are not rewritten after the store; the third item keeps its own title.
        QCOMPARE(dropDown->comboBox()->itemText(2), QStringLiteral("Arena Zone (cloud)"));
    }

    // A pick of the other record of the zone code in force stores nothing, so
    // the box goes back to the stored record, the one "Start" runs as.
    void zonePickOfTheCodeInForceShowsTheStoredRecord_data()
    {
        // Both indices point at Z1 records. The test swaps which one is stored and which one is
        // picked.
        QTest::addColumn<int>("storedAt");
        QTest::addColumn<int>("picked");
        QTest::newRow("first stored, second picked") << 0 << 2;
        QTest::newRow("second stored, first picked") << 2 << 0;
    }
    void zonePickOfTheCodeInForceShowsTheStoredRecord()
    {
        QFETCH(int, storedAt);
        QFETCH(int, picked);
        state()->devices = {record("Z1", "Arena Zone (local)", 1), record("Z2", "Zone two"),
                            record("Z1", "Arena Zone (cloud)", -1)};
        state()->setGameZoneCode(QStringLiteral("Z1"));
        state()->setDevice(state()->devices.at(storedAt));
        // The stored device is captured before the page exists, so any later write would show up
        // as a difference.
        const QString storedDevice = stored("qv_device");
        const QString label = state()->devices.at(storedAt).gameZoneTitle();
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        QuorvinDropDown<QString> *dropDown = page->zoneDropDown();
        QVERIFY(dropDown);
        QCOMPARE(dropDown->shownText(), label);

        QSignalSpy notified(state(), &QVAppState::changed);
        pick(dropDown, picked);
        // The picked record has the code already in force, so no question is asked and nothing is
        // notified or stored.
        QCOMPARE(m_questions.size(), 0);
        QCOMPARE(notified.count(), 0);
        QCOMPARE(stored("qv_device"), storedDevice);
        QCOMPARE(dropDown->shownText(), label);
        // pick moved the box to the picked index, and the page has moved it back to the stored
        // record's index.
        QCOMPARE(dropDown->comboBox()->currentIndex(), storedAt);
    }

    void zoneChangedElsewhereShowsInTheDropDown()
    {
        signInToZ1();
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        // The system information dialog, over this page, stores a known code.
        changeGameZone(QStringLiteral("Z2"), state()->devices.at(1));
        QCOMPARE(page->zoneDropDown()->shownText(), QStringLiteral("Zone two"));
        QCOMPARE(m_questions.size(), 0);
    }

    void zoneRowShowsTextWhenNoRecordHasTheZone()
    {
        state()->devices = {record("Z1", "Zone one")};
        // TYPED matches no record's code.
        state()->setGameZoneCode(QStringLiteral("TYPED"));
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        // With no matching record, the drop-down is either not built or hidden. The code is then
        // shown as plain text.
        QVERIFY(!page->zoneDropDown() || !page->zoneDropDown()->isVisible());
        QVERIFY(page->zoneCodeText()->isVisible());
        QCOMPARE(page->zoneCodeText()->text(), QStringLiteral("TYPED"));
    }

    // --- log out --------------------------------------------------------

    void logOut_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void logOut()
    {
        QFETCH(bool, confirm);
        signInToZ1();
        // A PIN and a game server zone code are set so that log-out clearing both can be seen.
        state()->setPinCode(QStringLiteral("4821"));
        state()->gameServer.setGameZoneCode(QStringLiteral("Z1"));
        m_answer = confirm ? PlatformAlertAnswer::Ok : PlatformAlertAnswer::Cancel;

        // A real router is built over a 1440x900 host so the test can check the navigation after
        // log-out.
        AppStateNotifier notifier;
        QWidget pageHost;
        pageHost.resize(1440, 900);
        std::unique_ptr<QVRouter> router(createRouter(&notifier, &pageHost));
        // goNamed must succeed in opening the settings page through the router.
        QVERIFY(goNamed(QStringLiteral("SettingsPage")));
        pageHost.show();
        auto *page = qobject_cast<SettingsPageWidget *>(router->currentPage());
        QVERIFY(page);
        QSignalSpy notified(state(), &QVAppState::changed);

        page->logOutButton()->press();

        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions.first().title, QStringLiteral("Exit"));
        // On Cancel, the zone, PIN and version stay as they were, nothing is notified, and the
        // route does not change.
        if (!confirm) {
            QCOMPARE(state()->gameZoneCode(), QStringLiteral("Z1"));
            QCOMPARE(state()->pinCode(), QStringLiteral("4821"));
            QCOMPARE(state()->currentGameVersion(), adoptedVersion());
            QCOMPARE(notified.count(), 0);
            QCOMPARE(router->currentRouteName(), QStringLiteral("SettingsPage"));
            return;
        }
        QCOMPARE(stored("qv_gameZoneCode"), QString());
        QCOMPARE(stored("qv_device"), QStringLiteral("{}"));
        QCOMPARE(state()->gameServer, GameServerStruct());
        QCOMPARE(state()->pinCode(), QString());
        // The old zone's version must not survive into the next zone.
        QCOMPARE(stored("qv_currentGameVersion"), QStringLiteral("{}"));
        QCOMPARE(notified.count(), 1);
        // QTRY_COMPARE spins the event loop until the route matches or the wait times out, so the
        // switch to the starting page may come after press returns.
        QTRY_COMPARE(router->currentRouteName(), QStringLiteral("StartingPage"));
    }

    // --- downloads path -------------------------------------------------

    void downloadsPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // In the expected column, "" means the built-in root, and "<old>" stands for the root set
        // before typing.
        QTest::addColumn<QString>("stored"); // "<tmp>" stands for the test folder

        // A root made only of spaces trims to empty and is accepted, as the built-in root.
        QTest::newRow("blank keeps the built-in root") << "   " << true << "";
        // The surrounding spaces are trimmed, non-ASCII names are kept, and the missing folders
        // are created.
        QTest::newRow("padded, non-ASCII, created") << "  <tmp>/Игры 游戏/root  " << true << "<tmp>/Игры 游戏/root";
        // Each refused row keeps the old root, in the state and on disk, and raises exactly one
        // alert.
        QTest::newRow("relative") << "games/here" << false << "<old>";
        QTest::newRow("slash root") << "/" << false << "<old>";
        QTest::newRow("drive root") << "C:\\" << false << "<old>";
        QTest::newRow("share root") << "\\\\server\\share" << false << "<old>";
        QTest::newRow("a file") << "<tmp>/plain.txt" << false << "<old>";
        QTest::newRow("below a file") << "<tmp>/plain.txt/sub" << false << "<old>";
        // Nobody, root included, creates files in /proc/self.
        QTest::newRow("unwritable") << "/proc/self" << false << "<old>";
    }
    void downloadsPath()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        // Each row gets its own folder holding a plain file, for the file rows, and an existing
        // "old" folder that serves as the current root.
        QTemporaryDir tmp;
        QFile file(tmp.filePath("plain.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString old = tmp.filePath("old");
        QVERIFY(QDir().mkpath(old));
        state()->setDownloadsPath(old);
        typed.replace("<tmp>", tmp.path());
        stored.replace("<tmp>", tmp.path()).replace("<old>", old);

        Host host;
        auto *page = host.show(new SettingsPageWidget);
        page->downloadsPathField()->setText(typed);
        // Return submits the field.
        QTest::keyClick(page->downloadsPathField(), Qt::Key_Return);

        QCOMPARE(m_questions.size(), accepted ? 0 : 1);
        // fromNativeSeparators lets Windows paths with backslashes compare with the forward-slash
        // expectations.
        QCOMPARE(QDir::fromNativeSeparators(state()->downloadsPath()), stored);
        QCOMPARE(QDir::fromNativeSeparators(this->stored("qv_downloadsPath")), stored);
        // An accepted non-empty root must exist as a folder afterwards, so submitting creates it.
        if (accepted && !stored.isEmpty())
            QVERIFY(QFileInfo(stored).isDir());
    }

    void changedRootDropsHeldSyncResults()
    {
        QTemporaryDir tmp;
        // Folder "a" is never created; the root only has to be stored.
        state()->setDownloadsPath(tmp.filePath("a"));
        state()->setCurrentGameVersion(adoptedVersion());
        VersionSyncStateStruct held;
        held.setSystemName(QStringLiteral("game_1_2"));
        held.setIsSynchronized(true);
        state()->downloadedVersions = {held};
        Host host;
        auto *page = host.show(new SettingsPageWidget);

        // The same root again (differently written) keeps what was checked.
        page->downloadsPathField()->setText(tmp.filePath("a") + "/");
        // The submit slot is called directly here instead of a Return key press.
        page->submitDownloadsPath();
        QCOMPARE(state()->downloadedVersions.size(), 1);
        QVERIFY(state()->currentGameVersion().isSynchronized());

        // A different root empties the downloaded versions.
        page->downloadsPathField()->setText(tmp.filePath("b"));
        page->submitDownloadsPath();
        QVERIFY(state()->downloadedVersions.isEmpty());
        PreferencesStore reread(m_store->filePath());
        const auto version = VersionStruct::fromSerializableMap(
            QJsonDocument::fromJson(reread.getString("qv_currentGameVersion").value_or("").toUtf8()).object());
        QVERIFY(version);
        QCOMPARE(version->version(), QStringLiteral("1.2"));
        // The stored version keeps its number, but its synchronized flag is written as false
        // rather than left out.
        QVERIFY(version->hasIsSynchronized() && !version->isSynchronized());
    }

    void checkIsPlatformIndependentForWindowsRoots()
    {
        // These are a bare drive, a drive with a slash, a drive with two backslashes, a share
        // written with slashes and a share written with backslashes. Each is refused as a drive or
        // share root whatever platform runs the test.
        for (const char *root : {"C:", "c:/", "D:\\\\", "//nas/games", "\\\\nas"})
            QCOMPARE(checkDownloadsRoot(QString::fromLatin1(root)).problem, DownloadsRootProblem::DriveOrShareRoot);
    }

    // --- controls read once ---------------------------------------------

    void freshSliderShowsZeroAndStoresWholeNumbers()
    {
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        // 0.4 on the 0..100 scale, not 40.
        QCOMPARE(page->volumeSlider()->value(), 0);
        QCOMPARE(page->volumeIndicator()->text(), QStringLiteral("0"));
        QVERIFY(!m_store->contains("qv_volume"));

        // A key has no drag to end: it stores at once.
        page->volumeSlider()->setFocus();
        // One Right key press moves the slider by one step, and the volume becomes 1.0 at once.
        QTest::keyClick(page->volumeSlider(), Qt::Key_Right);
        QCOMPARE(state()->volume(), 1.0);
        // So does a click on the track, at the place clicked.
        QSlider *slider = page->volumeSlider();
        // The click lands at three quarters of the track width. The range 60 to 90 leaves room
        // around 75.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
        QVERIFY2(state()->volume() > 60 && state()->volume() < 90, qPrintable(QString::number(state()->volume())));
        // The stored volume is a whole number, because it equals its own rounding.
        QCOMPARE(state()->volume(), std::round(state()->volume()));
        PreferencesStore reread(m_store->filePath());
        // The value on disk equals the live volume.
        QCOMPARE(reread.getDouble("qv_volume"), std::optional<double>(state()->volume()));
    }

    void retentionOutsideTheListShowsSelect()
    {
        // Five days is not one of the list's options.
        state()->setLogRetentionDays(5);
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        QVERIFY(page->retentionDropDown()->showsHint());
        QCOMPARE(page->retentionDropDown()->shownText(), QStringLiteral("Select"));
        // The item at index 2 is three days. Picking it stores 3 and replaces the hint.
        emit page->retentionDropDown()->comboBox()->activated(2);
        QCOMPARE(state()->logRetentionDays(), 3);
        QCOMPARE(page->retentionDropDown()->shownText(), QStringLiteral("3 days"));
    }

    void autoLaunchToggleIsStored()
    {
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        // On fresh preferences the auto-launch box starts checked.
        QVERIFY(page->autoLaunchCheckBox()->isChecked());
        QTest::mouseClick(page->autoLaunchCheckBox(), Qt::LeftButton);
        // One click unchecks the box, and false is written to disk.
        QCOMPARE(PreferencesStore(m_store->filePath()).getBool("qv_isAutoLaunchAdminApp"), std::optional<bool>(false));
    }

    void partnerButtonNeedsAnAddress()
    {
        QStringList opened;
        // The opener is replaced so that pressing the button records the address instead of
        // opening it.
        setUrlOpenerForTesting([&](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        {
            Host host;
            auto *page = host.show(new SettingsPageWidget);
            QVERIFY(!page->partnerButton()->isButtonEnabled());
        }
        QVDevEnvironmentValues::instance().partnerSite = QStringLiteral("https://partners.example.com/");
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        QVERIFY(page->partnerButton()->isButtonEnabled());
        page->partnerButton()->press();
        // The press opens exactly the configured address, once.
        QCOMPARE(opened, QStringList{"https://partners.example.com/"});
    }

    // --- right panel ----------------------------------------------------

    void rightPanelByWidth_data()
    {
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<bool>("brandBox");
        QTest::addColumn<bool>("logo");
        // The boundaries are 280 for the brand box and 290 for the logo. Each is tested on both
        // sides.
        QTest::newRow("279") << 279 << false << false;
        QTest::newRow("280") << 280 << true << false;
        QTest::newRow("289") << 289 << true << false;
        QTest::newRow("290") << 290 << true << true;
    }
    void rightPanelByWidth()
    {
        QFETCH(int, panelWidth);
        QFETCH(bool, brandBox);
        QFETCH(bool, logo);
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        // The panel width follows the window, so the window is widened or narrowed by the gap
        // between the panel's current width and the width wanted.
        const int delta = panelWidth - page->sidePanel()->width();
        host.window.resize(host.window.width() + delta, host.window.height());
        // The layout may settle only after events run, so the width is polled.
        QTRY_COMPARE(page->sidePanel()->width(), panelWidth);
        QCOMPARE(page->sidePanel()->brandBox()->isVisible(), brandBox);
        QCOMPARE(page->sidePanel()->logo()->isVisible(), logo);
    }

    void atTheMinimumWidthThePanelIsEmpty()
    {
        // At 1024x800 the panel is at most 144 wide and has no brand box.
        Host host(1024, 800);
        auto *page = host.show(new SettingsPageWidget);
        QVERIFY(page->sidePanel()->width() <= 144);
        QVERIFY(!page->sidePanel()->brandBox()->isVisible());
    }

    void logoOpensTheCreditsInRussianOnly_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("opened");
        QTest::newRow("ru") << "ru" << 1;
        QTest::newRow("en") << "en" << 0;
        QTest::newRow("zh_Hans") << "zh_Hans" << 0;
    }
    void logoOpensTheCreditsInRussianOnly()
    {
        QFETCH(QString, language);
        QFETCH(int, opened);
        QVLanguageController::instance()->setLocale(language);
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        QTest::mouseClick(page->sidePanel()->logo(), Qt::LeftButton);
        // The credits open on the window's dialog host, at once.
        const QList<DialogHost *> hosts = DialogHost::openHosts(&host.window);
        QCOMPARE(hosts.size(), opened);
        if (opened) {
            QVERIFY(qobject_cast<TitlesDialogWidget *>(hosts.first()->content()));
            QVERIFY(hosts.first()->isVisible());
            // The dialog is closed so that it does not stay over the window.
            hosts.first()->closeDialog();
        }
        // The five animations play on the logo from the first showing.
        for (const QString &key : page->animationsMap().keys()) {
            const PageLoadEffect *clock = page->sidePanel()->logo()->animationFor(key);
            QVERIFY2(clock && clock->hasStarted(), qPrintable(key));
        }
        QCOMPARE(page->animationsMap().size(), 5);
    }

    // At full screen the logo plays all day: a frame repaints the logo's own
    // box and draws the logo once, no layer of it off screen on its own.
    void aLogoFrameRepaintsTheLogoOnce()
    {
        Host host(1920, 1080);
        auto *page = host.show(new SettingsPageWidget);
        SettingsLogo *logo = page->sidePanel()->logo();
        QVERIFY(logo->isVisible());
        // Each value change of this one animation is counted as a frame.
        QSignalSpy frames(logo->animationFor(QStringLiteral("containerOnPageLoadAnimation1"))->animation(),
                          &QVariantAnimation::valueChanged);
        // The wait for three frames keeps the paints from first showing the window out of the
        // watch.
        QTRY_VERIFY(frames.count() >= 3); // past the first showing
        PaintWatch watch(&host.window);
        // From here on, frames counts only the frames seen while the watch records.
        frames.clear();
        QTRY_VERIFY(frames.count() >= 20);
        // This is the logo's box in window coordinates, the same system PaintWatch records in.
        const QRect box(logo->mapTo(&host.window, QPoint(0, 0)), logo->size());
        int logoPaints = 0;
        for (const PaintWatch::Paint &paint : std::as_const(watch.paints)) {
            // A paint counts as a logo paint when it is of the logo itself or of any widget inside
            // it.
            if (paint.widget == logo || logo->isAncestorOf(paint.widget))
                ++logoPaints;
            // Any paint that touches the logo's box must lie wholly inside it. A larger repaint
            // fails, naming the widget's class and the rectangle.
            if (paint.rect.intersects(box))
                QVERIFY2(box.contains(paint.rect), qPrintable(QStringLiteral("%1 repainted %2,%3 %4x%5")
                                                                  .arg(QString::fromLatin1(paint.widget->metaObject()->className()))
                                                                  .arg(paint.rect.x()).arg(paint.rect.y())
                                                                  .arg(paint.rect.width()).arg(paint.rect.height())));
        }
        QVERIFY(logoPaints > 0);
        // At most one logo paint per frame is allowed, plus one spare.
        QVERIFY2(logoPaints <= frames.count() + 1,
                 qPrintable(QStringLiteral("%1 paints in %2 frames").arg(logoPaints).arg(frames.count())));
    }

    void systemInformationOpensTheDialog()
    {
        signInToZ1();
        Host host;
        auto *page = host.show(new SettingsPageWidget);
        page->systemInformationButton()->press();
        const QList<DialogHost *> hosts = DialogHost::openHosts(&host.window);
        QCOMPARE(hosts.size(), 1);
        // The information dialog opens in a 500x560 box on the window's dialog host.
        QCOMPARE(hosts.first()->boxGeometry().size(), QSize(500, 560));
        QVERIFY(qobject_cast<InformationDialogueWidget *>(hosts.first()->content()));
        hosts.first()->closeDialog();
    }

    // --- system information dialog ---------------------------------------

    void serverTypeRules_data()
    {
        // An empty optional means setServerType is never called. An empty type means setType is
        // never called.
        QTest::addColumn<std::optional<qint64>>("serverType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        // As the rows show: record -1 gives Demo whatever the type, type "demo" in lower case
        // gives Demo, record 1 or type "production" over record 0 gives Local, and anything else
        // gives Cloud. The check is case-sensitive, so "Demo" falls to Cloud.
        QTest::newRow("record -1 beats production") << std::optional<qint64>(-1) << "production" << "Demo";
        QTest::newRow("demo beats record 1") << std::optional<qint64>(1) << "demo" << "Demo";
        QTest::newRow("record 1") << std::optional<qint64>(1) << "" << "Local";
        QTest::newRow("production") << std::optional<qint64>(0) << "production" << "Local";
        QTest::newRow("record 2, no type") << std::optional<qint64>(2) << "" << "Cloud";
        QTest::newRow("Demo is not demo") << std::optional<qint64>() << "Demo" << "Cloud";
        QTest::newRow("nothing at all") << std::optional<qint64>() << "" << "Cloud";
    }
    void serverTypeRules()
    {
        QFETCH(std::optional<qint64>, serverType);
        QFETCH(QString, type);
        QFETCH(QString, shown);
        DeviceStruct device;
        if (serverType)
            device.setServerType(*serverType);
        state()->setDevice(device);
        if (!type.isEmpty())
            state()->gameServer.setType(type);
        Host host(500, 560);
        auto *dialog = host.show(new InformationDialogueWidget);
        // The label is looked up by the key as given, and its text must match the expected name.
        QCOMPARE(dialog->valueLabel("lbkgs5dk")->text(), shown);
    }

    void openingTextAndHint_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        // For a record's zone the field starts empty and shows the record's location name as its
        // hint. For a typed zone both show the code.
        QTest::newRow("zone of a record") << "Z1" << "" << "Hall Z1";
        QTest::newRow("typed zone") << "TYPED" << "TYPED" << "TYPED";
    }
    void openingTextAndHint()
    {
        QFETCH(QString, zone);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        signInToZ1();
        state()->setGameZoneCode(zone);
        Host host(500, 560);
        auto *dialog = host.show(new InformationDialogueWidget);
        QCOMPARE(dialog->zoneCodeField()->text(), text);
        QCOMPARE(dialog->zoneCodeField()->placeholderText(), hint);
        QVERIFY(!dialog->zoneCodeField()->isReadOnly());
        // Without a PIN the field stays editable and the PIN row stays hidden.
        QVERIFY(!dialog->pinCodeRow()->isVisible());
    }

    void pinSignInLocksTheFieldAndShowsOnlyBullets()
    {
        signInToZ1();
        const QString pin = QStringLiteral("4821");
        state()->setPinCode(pin);
        // A PIN together with a game server zone code is what locks the field.
        state()->gameServer.setGameZoneCode(QStringLiteral("Z1"));
        Host host(500, 560);
        auto *dialog = host.show(new InformationDialogueWidget);
        QVERIFY(dialog->zoneCodeField()->isReadOnly());
        QVERIFY(dialog->pinCodeRow()->isVisible());
        // The PIN row shows one bullet, U+2022, for each of the four digits.
        QCOMPARE(dialog->pinCodeValue()->text(), QString(4, QChar(0x2022)));
        // No child widget may carry the PIN in its accessible name, or in a label's or line edit's
        // text.
        for (QWidget *w : dialog->findChildren<QWidget *>()) {
            QVERIFY(!w->accessibleName().contains(pin));
            if (auto *label = qobject_cast<QLabel *>(w))
                QVERIFY(!label->text().contains(pin));
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                QVERIFY(!edit->text().contains(pin));
        }
        // Return on the locked field asks nothing, so no zone change can start from it.
        QTest::keyClick(dialog->zoneCodeField(), Qt::Key_Return);
        QCOMPARE(m_questions.size(), 0);
    }

    void typedZoneCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("zone");   // after OK
        QTest::addColumn<QString>("device"); // qv_device after OK; "#n" = the PC's record n

        // An unknown code makes a new record. Its title is empty, its server type is the string
        // "1", and its location name is the code.
        QTest::newRow("unknown code") << "Z9" << true << "Z9"
                                      << R"({"title":"","server_type":"1","game_zone_code":"Z9","location_name":"Z9"})";
        QTest::newRow("Cyrillic and CJK code") << "Зона-区" << true << "Зона-区"
                                               << R"({"title":"","server_type":"1","game_zone_code":"Зона-区","location_name":"Зона-区"})";
        // A known code stores that code's record. Surrounding whitespace is trimmed before the
        // lookup.
        QTest::newRow("known code keeps its record") << "Z2" << true << "Z2" << "#1";
        QTest::newRow("padded known code") << "  Z2\t" << true << "Z2" << "#1";
        // An empty submit takes the first record that has a code.
        QTest::newRow("empty takes the first coded record") << "" << true << "Z1" << "#0";
        // Each refused row asks nothing, sets the refused flag and leaves the zone in force.
        QTest::newRow("climbs out") << ".." << false << "" << "";
        QTest::newRow("separator") << "a/b" << false << "" << "";
        QTest::newRow("backslash") << "a\\b" << false << "" << "";
        QTest::newRow("control character") << QStringLiteral("Z\u0007") << false << "" << "";
        QTest::newRow("markup") << "<img src=file:///etc/passwd>" << false << "" << "";
    }
    void typedZoneCode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, asked);
        QFETCH(QString, zone);
        QFETCH(QString, device);
        signInToZ1();
        // The first record has no code: the empty submit must skip it.
        state()->devices.prepend(record(QString(), "No code first"));
        state()->setGameZoneCode(QStringLiteral("TYPED"));
        Host host(500, 560);
        auto *dialog = host.show(new InformationDialogueWidget);
        dialog->zoneCodeField()->setText(typed);
        QSignalSpy notified(state(), &QVAppState::changed);
        QTest::keyClick(dialog->zoneCodeField(), Qt::Key_Return);

        QCOMPARE(m_questions.size(), asked ? 1 : 0);
        QCOMPARE(dialog->model()->isZoneCodeRefused, !asked);
        if (!asked) {
            QCOMPARE(state()->gameZoneCode(), QStringLiteral("TYPED"));
            QCOMPARE(notified.count(), 0);
            return;
        }
        QCOMPARE(m_questions.first().title, QStringLiteral("Changing Game Zone"));
        if (device.startsWith('#'))
            device = state()->devices.at(device.mid(1).toInt() + 1).serialize();
        QCOMPARE(stored("qv_gameZoneCode"), zone);
        QCOMPARE(stored("qv_device"), device);
        // An accepted code clears the stored current version and sets both reload flags before the
        // one notification.
        QCOMPARE(stored("qv_currentGameVersion"), QStringLiteral("{}"));
        QVERIFY(state()->isGamesReloadRequired && state()->isVersionsReloadRequired);
        QCOMPARE(notified.count(), 1);
        // The dialog stays open on the typed text.
        QCOMPARE(dialog->zoneCodeField()->text(), typed);
    }

    void emptySubmitWithoutAnyZoneRecordAsksNothing()
    {
        // The only record has no code, so an empty submit has nothing to fall back on.
        state()->devices = {record(QString(), "No code")};
        state()->setGameZoneCode(QStringLiteral("TYPED"));
        Host host(500, 560);
        auto *dialog = host.show(new InformationDialogueWidget);
        dialog->zoneCodeField()->clear();
        QTest::keyClick(dialog->zoneCodeField(), Qt::Key_Return);
        QCOMPARE(m_questions.size(), 0);
        QVERIFY(dialog->model()->isZoneCodeRefused);
        // A refusal puts its colour into the field's style sheet.
        QVERIFY(dialog->zoneCodeField()->styleSheet().contains("#FF5963"));
        // Typing clears the red outline.
        QTest::keyClick(dialog->zoneCodeField(), Qt::Key_A);
        // Any key typed into the field clears the refused flag.
        QVERIFY(!dialog->model()->isZoneCodeRefused);
    }

    void cancelKeepsTheDialogAndTheZone()
    {
        signInToZ1();
        // The confirmation is declined for the unknown code Z9.
        m_answer = PlatformAlertAnswer::Cancel;
        Host host(500, 560);
        auto *dialog = host.show(new InformationDialogueWidget);
        dialog->zoneCodeField()->setText(QStringLiteral("Z9"));
        QTest::keyClick(dialog->zoneCodeField(), Qt::Key_Return);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(state()->gameZoneCode(), QStringLiteral("Z1"));
        QCOMPARE(state()->currentGameVersion(), adoptedVersion());
        // Zone, version and field text all stay as they were, so the user can edit and submit
        // again.
        QCOMPARE(dialog->zoneCodeField()->text(), QStringLiteral("Z9"));
    }
};

// QTEST_MAIN supplies main for this test class. The moc include is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
