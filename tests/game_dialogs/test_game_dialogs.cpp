// The dialogs of the game screens: the trailer dialog and the text dialog on
// the in-window host.
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/install_script_run.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/dialogs/update_software_dialog/show_update_software_dialog.h"
#include "launcher/dialogs/update_software_dialog/update_software_dialog_model.h"
#include "launcher/dialogs/update_software_dialog/update_software_dialog_widget.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "qv_commons/loading_indicator.h"
#include "tests/support/console_capture.h"
#include "launcher/custom_code/widgets/colored_markdown_widget.h"
#include "launcher/custom_code/widgets/second_player.h"
#include "launcher/dialogs/change_log_dialog/change_log_dialogue_widget.h"
#include "launcher/dialogs/change_log_dialog/show_change_log_dialog.h"
#include "launcher/dialogs/game_info_dialog/game_info_dialog_widget.h"
#include "launcher/dialogs/game_info_dialog/show_game_info_dialog.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "qv_theme/quorvin_style.h"
#include "tests/support/scroll_thumb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// A shown 1024x800 top-level window that hosts the dialogs. The test waits until it is exposed so
// that later geometry and visibility checks hold.
struct Window
{
    QWidget window;
    Window()
    {
        window.resize(1024, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// One platform alert recorded by the responder installed in initTestCase.
struct Alert
{
    QString title;
    QString text;
};

// The face a dialog shows, as the operator sees it.
struct Face
{
    // Each flag is whether that control is visible. line is the output line's text, or empty while
    // the line is hidden, so a hidden line compares equal to QString().
    bool instruction, update, log, spinner;
    QString line;
    // The defaulted comparison lets QCOMPARE check a whole face at once.
    bool operator==(const Face &) const = default;
};

Face faceOf(const UpdateSoftwareDialogWidget *d)
{
    return {d->instruction()->isVisible(), d->updateButton()->isVisible(), d->logButton()->isVisible(),
            d->spinner()->isVisible(), d->outputLine()->isVisible() ? d->outputLine()->text() : QString()};
}

// Takes the window's last open host. Returns null when no dialog is open or when its content is
// not a T.
template<class T>
T *openDialogContent(QWidget *window)
{
    const QList<DialogHost *> hosts = DialogHost::openHosts(window);
    return hosts.isEmpty() ? nullptr : qobject_cast<T *>(hosts.last()->content());
}

} // namespace

class TestGameDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scripts;
    // Cleared in init, so each test sees only its own alerts.
    QList<Alert> m_alerts;

    // install.bat in a version folder of its own: prints `first`, waits for
    // the file "go" beside it, prints `second`, ends with `exitCode`.
    QString writeScript(const QString &name, const QString &body)
    {
        // Each script gets its own folder, where the "go" and "starts" files of the waiting script
        // also live. Failing to write the script stops the whole run.
        const QString dir = m_scripts.filePath(name);
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/install.bat"));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the script");
        f.write(body.toUtf8());
        f.close();
        return f.fileName();
    }
    // %1 becomes the "go" path, %2 the exit code and %3 the "starts" path. For example,
    // ("faces-3", 3) gives a script that appends "x" to starts, prints "a", checks for go every 10
    // ms, prints "b" and exits with 3.
    QString waitingScript(const QString &name, int exitCode)
    {
        const QString go = m_scripts.filePath(name + QStringLiteral("/go"));
        const QString starts = m_scripts.filePath(name + QStringLiteral("/starts"));
        return writeScript(name, QStringLiteral("printf x >> '%3'\nprintf 'a'\nwhile [ ! -f '%1' ]; do sleep 0.01; done\n"
                                                "printf 'b'\nexit %2\n")
                                     .arg(go)
                                     .arg(exitCode)
                                     .arg(starts));
    }
    // How many times the waiting script `name` was started.
    int readStarts(const QString &name)
    {
        QFile file(m_scripts.filePath(name + QStringLiteral("/starts")));
        // Each start appends one byte, so the file's size is the number of starts. A missing file
        // means none.
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().size()) : 0;
    }
    void letGo(const QString &name)
    {
        QFile go(m_scripts.filePath(name + QStringLiteral("/go")));
        // Opening for writing creates the empty "go" file the script is polling for. The file is
        // closed when the QFile is destroyed.
        QVERIFY(go.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase();
    void init();

    void trailerPlayerByAddress_data();
    void trailerPlayerByAddress();
    void trailerFillsTheWindowAndCloses();

    void changeLogTitleIsPlainAndHasAFallback_data();
    void changeLogTitleIsPlainAndHasAFallback();
    void changeLogLongTextScrollsUnderTheHeader();
    void changeLogClosesByIconAndOutsideTap();

    void updateRunsThroughItsFaces_data();
    void updateRunsThroughItsFaces();
    void updateThatCannotStart_data();
    void updateThatCannotStart();
    void secondRunStartsEmpty();
    void oneInstallAtATime();
};

void TestGameDialogs::initTestCase()
{
    QVERIFY(m_scripts.isValid());
    // Applies QuorvinStyle, which the scroll-bar test needs for its thumb colour.
    QApplication::setStyle(new QuorvinStyle); // as the launcher's root does
    // Records every alert and answers Ok, so no alert blocks a test.
    setPlatformAlertResponder([this](PlatformAlertKind, const QString &title, const QString &text) {
        m_alerts.append({title, text});
        return PlatformAlertAnswer::Ok;
    });
    // Captures only console lines that start with "Update software". These are the lines the
    // update tests compare.
    testsupport::startCapturingConsole([](const QString &line) { return line.startsWith(QLatin1String("Update software")); });
}

void TestGameDialogs::init()
{
    // Reset before each test, so every test starts from the same platform index.
    QVAppState::instance()->platformIndex = 1;
    m_alerts.clear();
    // Clears the captured lines so each test compares only what it printed itself.
    testsupport::capturedLines().clear();
}

void TestGameDialogs::trailerPlayerByAddress_data()
{
    QTest::addColumn<bool>("hasAddress");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("player");
    // No address, an empty one or the word "null" all give no player. Only a real address creates
    // one.
    QTest::newRow("none") << false << QString() << false;
    QTest::newRow("empty") << true << QString() << false;
    QTest::newRow("the word null") << true << QStringLiteral("null") << false;
    QTest::newRow("http") << true << QStringLiteral("http://127.0.0.1:9/trailer.mp4") << true;
}

void TestGameDialogs::trailerPlayerByAddress()
{
    QFETCH(bool, hasAddress);
    QFETCH(QString, address);
    QFETCH(bool, player);
    GameMetadataStruct game;
    if (hasAddress)
        game.setVideoUrlHd(address);
    game.setVideoUrl(QStringLiteral("http://127.0.0.1:9/low.mp4")); // never the one played
    GameInfoDialogWidget dialog(game);
    QCOMPARE(dialog.player() != nullptr, player);
    // No macPlayer is created in any of these cases.
    QVERIFY(!dialog.macPlayer());
    if (player) {
        // The player gets the HD address, never the low one set above.
        QCOMPARE(dialog.player()->params().videoUrl, address);
        // The open dialog follows the app's volume.
        QVAppState::instance()->update([] { QVAppState::instance()->setVolume(55); });
        QCOMPARE(dialog.player()->params().volume, 55.0);
    }
}

void TestGameDialogs::trailerFillsTheWindowAndCloses()
{
    Window w;
    GameMetadataStruct game;
    int done = 0;
    showGameInfoDialog(&w.window, game, [&done] { ++done; });
    auto *dialog = openDialogContent<GameInfoDialogWidget>(&w.window);
    QVERIFY(dialog);
    // A game without a title shows "-".
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("-"));
    // The trailer box covers the whole window. After a resize it follows the new size once layout
    // has run, hence the QTRY.
    QCOMPARE(DialogHost::openHosts(&w.window).last()->boxGeometry(), w.window.rect());
    w.window.resize(1200, 900);
    QTRY_COMPARE(DialogHost::openHosts(&w.window).last()->boxGeometry(), w.window.rect());

    // A title with markup stays text.
    game.setTitle(QStringLiteral("<img src=file:///etc/passwd>"));
    // A separate dialog that is never hosted, built only to check its title format.
    GameInfoDialogWidget titled(game);
    QCOMPARE(titled.titleLabel()->textFormat(), Qt::PlainText);

    // The close button runs the finish callback once and removes the host.
    dialog->closeButton()->press();
    QTRY_COMPARE(done, 1);
    QVERIFY(DialogHost::openHosts(&w.window).isEmpty());
}

void TestGameDialogs::changeLogTitleIsPlainAndHasAFallback_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    // An empty title falls back to "Title". Cyrillic and markup titles are shown exactly as given.
    QTest::newRow("empty") << QString() << QStringLiteral("Title");
    QTest::newRow("cyrillic") << QStringLiteral("Версия 2") << QStringLiteral("Версия 2");
    QTest::newRow("markup") << QStringLiteral("<b>1.0</b>") << QStringLiteral("<b>1.0</b>");
}

void TestGameDialogs::changeLogTitleIsPlainAndHasAFallback()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    ChangeLogDialogueWidget dialog(QString(), title);
    QCOMPARE(dialog.titleLabel()->text(), shown);
    QCOMPARE(dialog.titleLabel()->textFormat(), Qt::PlainText);
    // The body was given an empty text and shows an empty text.
    QCOMPARE(dialog.body()->text(), QString());
}

void TestGameDialogs::changeLogLongTextScrollsUnderTheHeader()
{
    Window w;
    QString text;
    // 200 lines mixing Cyrillic and CJK, far taller than the panel.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("- строка %1 第%1行\n").arg(i);
    showChangeLogDialog(&w.window, QStringLiteral("1.2"), text);
    auto *dialog = openDialogContent<ChangeLogDialogueWidget>(&w.window);
    QVERIFY(dialog);
    // In a 1024x800 window, the change log box is expected to be 973x760.
    QCOMPARE(DialogHost::openHosts(&w.window).last()->boxGeometry().size(), QSize(973, 760));
    QCOMPARE(dialog->body()->text(), text);
    QScrollBar *bar = dialog->scrollArea()->verticalScrollBar();
    // Waits for layout to give the scroll bar a range.
    QTRY_VERIFY(bar->maximum() > 0);
    QVERIFY(bar->isVisible());
    QCOMPARE(testsupport::thumbColour(bar), QuorvinStyle::scrollBarThumb());
    const QPoint titleAt = dialog->titleLabel()->mapTo(dialog, QPoint());
    // Scrolling to the end leaves the title where it was, so the title sits outside the scrolled
    // area.
    bar->setValue(bar->maximum());
    QCOMPARE(dialog->titleLabel()->mapTo(dialog, QPoint()), titleAt);
    QVERIFY(dialog->titleLabel()->isVisible());

    // A text that fits the panel's width has nothing to scroll, though it
    // would be tall in a narrow first guess.
    QString fits;
    for (int i = 0; i < 12; ++i)
        fits += QStringLiteral("- Арена «Северный порт» принимает восемь игроков 北港 %1\n").arg(i);
    // Opens a second change log over the first. openDialogContent takes the last host, which is
    // the new one.
    showChangeLogDialog(&w.window, QStringLiteral("1.3"), fits);
    auto *shortOne = openDialogContent<ChangeLogDialogueWidget>(&w.window);
    // The body is first laid out narrow. The scroll range is only checked once the body is wider
    // than 500, so the final width decides it.
    QTRY_VERIFY(shortOne->body()->width() > 500);
    QTRY_COMPARE(shortOne->scrollArea()->verticalScrollBar()->maximum(), 0);
}

void TestGameDialogs::changeLogClosesByIconAndOutsideTap()
{
    Window w;
    int done = 0;
    showChangeLogDialog(&w.window, QString(), QStringLiteral("text"), [&done] { ++done; });
    auto *dialog = openDialogContent<ChangeLogDialogueWidget>(&w.window);
    QVERIFY(dialog);
    // Closing by the icon runs the callback once.
    dialog->closeButton()->press();
    QTRY_COMPARE(done, 1);

    showChangeLogDialog(&w.window, QString(), QStringLiteral("text"), [&done] { ++done; });
    DialogHost *host = DialogHost::openHosts(&w.window).last();
    // A click at (3,3) on the host falls outside the 973x760 box and closes the dialog, which runs
    // the callback a second time.
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_COMPARE(done, 2);
    QTRY_VERIFY(DialogHost::openHosts(&w.window).isEmpty());
}

void TestGameDialogs::updateRunsThroughItsFaces_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << 0;
    QTest::newRow("exit 3") << 3;
}

void TestGameDialogs::updateRunsThroughItsFaces()
{
    QFETCH(int, exitCode);
    // A folder per exit code, so the two rows never share a "go" file.
    const QString name = QStringLiteral("faces-%1").arg(exitCode);
    Window w;
    showUpdateSoftwareDialog(&w.window, waitingScript(name, exitCode));
    auto *dialog = openDialogContent<UpdateSoftwareDialogWidget>(&w.window);
    QVERIFY(dialog);
    // The update dialog box is expected to be 375x420.
    QCOMPARE(DialogHost::openHosts(&w.window).last()->boxGeometry().size(), QSize(375, 420));
    // Before any run, only the instruction and the update button show.
    QCOMPARE(faceOf(dialog), (Face{true, true, false, false, QString()}));

    dialog->updateButton()->press();
    // While the script waits, only the spinner shows, with its first output "a" as the line.
    QTRY_COMPARE(faceOf(dialog), (Face{false, false, false, true, QStringLiteral("a")}));
    letGo(name);
    QTRY_VERIFY(!dialog->model()->isRunning);
    // Each run ends with exactly one alert.
    QCOMPARE(m_alerts.size(), 1);
    if (exitCode == 0) {
        QCOMPARE(m_alerts[0].title, QStringLiteral("Success"));
        QCOMPARE(m_alerts[0].text, QStringLiteral("The update is successfully finished!"));
        // On success everything is hidden except the last output line, "b".
        QCOMPARE(faceOf(dialog), (Face{false, false, false, false, QStringLiteral("b")}));
    } else {
        QCOMPARE(m_alerts[0].title, QStringLiteral("Failed"));
        QCOMPARE(m_alerts[0].text, QStringLiteral("The update is failed.."));
        // On failure, the instruction, the update button and the log button come back, and the
        // line reads "Failed..".
        QTRY_COMPARE(faceOf(dialog), (Face{true, true, true, false, QStringLiteral("Failed..")}));
        // The log button shows the whole output, "ab", as a second alert.
        dialog->logButton()->press();
        QCOMPARE(m_alerts.size(), 2);
        QCOMPARE(m_alerts[1].title, QStringLiteral("Log output"));
        QCOMPARE(m_alerts[1].text, QStringLiteral("ab"));
    }
    // Each printed chunk is also written to the console as its own "Update software output:" line.
    QCOMPARE(testsupport::capturedLines(),
             (QStringList{"Update software output: a", "Update software output: b"}));
}

void TestGameDialogs::updateThatCannotStart_data()
{
    QTest::addColumn<QString>("script"); // empty: no script at all
    QTest::addColumn<QString>("alertStart");
    QTest::addColumn<bool>("log");
    // An empty script means the path points into a folder that was never created, so the run fails
    // to start.
    QTest::newRow("missing script") << QString() << "Error: " << true;
    // A script that kills itself and prints nothing ends with the failure alert and no log button.
    QTest::newRow("ended by a signal, silent") << "kill -9 $$\n" << "The update is failed.." << false;
    QTest::newRow("silent success") << "exit 0\n" << "The update is successfully finished!" << false;
}

void TestGameDialogs::updateThatCannotStart()
{
    QFETCH(QString, script);
    QFETCH(QString, alertStart);
    QFETCH(bool, log);
    // The data tag names the folder, so the rows do not share a path.
    const QString path = script.isEmpty() ? m_scripts.filePath(QStringLiteral("none/install.bat"))
                                          : writeScript(QStringLiteral("start-%1").arg(QTest::currentDataTag()), script);
    Window w;
    showUpdateSoftwareDialog(&w.window, path);
    auto *dialog = openDialogContent<UpdateSoftwareDialogWidget>(&w.window);
    dialog->updateButton()->press();
    QTRY_VERIFY(!dialog->model()->isRunning);
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY2(m_alerts[0].text.startsWith(alertStart), qPrintable(m_alerts[0].text));
    QCOMPARE(dialog->logButton()->isVisible(), log);
    if (log) {
        // When the run cannot start, the output line repeats the alert text, and exactly one
        // "Update software error:" line is logged.
        QCOMPARE(dialog->outputLine()->text(), m_alerts[0].text);
        QCOMPARE(testsupport::capturedLines().size(), 1);
        QVERIFY(testsupport::capturedLines()[0].startsWith(QLatin1String("Update software error: Error: ")));
    }
    // A silent success leaves every control hidden and an empty line.
    if (alertStart.startsWith(QLatin1String("The update is successfully")))
        QCOMPARE(faceOf(dialog), (Face{false, false, false, false, QString()}));
}

void TestGameDialogs::secondRunStartsEmpty()
{
    const QString name = QStringLiteral("second");
    Window w;
    // The first run prints "first run" and exits with 3, which ends in "Failed..".
    showUpdateSoftwareDialog(&w.window, writeScript(name, QStringLiteral("printf 'first run'\nexit 3\n")));
    auto *dialog = openDialogContent<UpdateSoftwareDialogWidget>(&w.window);
    dialog->updateButton()->press();
    QTRY_COMPARE(dialog->outputLine()->text(), QStringLiteral("Failed.."));
    // Overwrites the same install.bat with the waiting script, so the second run uses the same
    // path.
    waitingScript(name, 0); // the same path now waits
    dialog->updateButton()->press();
    // Pressing clears the previous log and last line at once, before any new output arrives.
    QCOMPARE(dialog->model()->outputLog, QString());
    QCOMPARE(dialog->model()->lastOutputLine, std::nullopt);
    QTRY_COMPARE(dialog->model()->outputLog, QStringLiteral("a"));
    letGo(name);
    QTRY_VERIFY(!dialog->model()->isRunning);
    // The final log is "ab" only, with nothing left from the first run.
    QCOMPARE(dialog->model()->outputLog, QStringLiteral("ab"));
}

void TestGameDialogs::oneInstallAtATime()
{
    const QString name = QStringLiteral("one-at-a-time");
    const QString path = waitingScript(name, 0);
    Window w;
    showUpdateSoftwareDialog(&w.window, path);
    auto *first = openDialogContent<UpdateSoftwareDialogWidget>(&w.window);
    first->updateButton()->press();
    QTRY_COMPARE(first->model()->outputLog, QStringLiteral("a"));
    // Closing the dialog does not stop the script, which is still waiting for "go".
    DialogHost::closeDialogOf(first);
    QTRY_VERIFY(DialogHost::openHosts(&w.window).isEmpty());

    // A new dialog shows the run still going, and offers no second one.
    showUpdateSoftwareDialog(&w.window, path);
    auto *second = openDialogContent<UpdateSoftwareDialogWidget>(&w.window);
    // A new dialog shows the running face with "a", taken from the shared InstallScriptRun.
    QCOMPARE(faceOf(second), (Face{false, false, false, true, QStringLiteral("a")}));
    // runId is compared before and after, and startUpdate is called directly because the update
    // button is hidden while a run goes on.
    const int runs = InstallScriptRun::instance()->runId();
    second->startUpdate();
    // No second run: the first goes on with what it printed, the script ran once.
    QCOMPARE(InstallScriptRun::instance()->runId(), runs);
    QCOMPARE(InstallScriptRun::instance()->result().outputLog, QStringLiteral("a"));
    QCOMPARE(faceOf(second), (Face{false, false, false, true, QStringLiteral("a")}));
    letGo(name);
    QTRY_VERIFY(!second->model()->isRunning);
    QCOMPARE(faceOf(second), (Face{false, false, false, false, QStringLiteral("b")}));
    // The starts file holds one byte, so the script was started once.
    QCOMPARE(readStarts(name), 1);
    // One Success alert arrives, even though the dialog that started the run was closed.
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].title, QStringLiteral("Success"));

    // The outcome is reported after an early close too.
    const QString later = waitingScript(QStringLiteral("closed-early"), 0);
    DialogHost::closeDialogOf(second);
    showUpdateSoftwareDialog(&w.window, later);
    auto *third = openDialogContent<UpdateSoftwareDialogWidget>(&w.window);
    QTRY_VERIFY(third);
    third->updateButton()->press();
    // Closes the dialog right after starting the run. The outcome alert must still arrive when the
    // script ends.
    DialogHost::closeDialogOf(third);
    QTRY_VERIFY(DialogHost::openHosts(&w.window).isEmpty());
    letGo(QStringLiteral("closed-early"));
    QTRY_COMPARE(m_alerts.size(), 2);
    QCOMPARE(m_alerts[1].title, QStringLiteral("Success"));
}

// Creates the application and runs the slots in declaration order.
QTEST_MAIN(TestGameDialogs)
#include "test_game_dialogs.moc"
