// The version sync dialog against manifests and files on a loopback file
// server: a held result, a fresh check, a failed or cancelled one, and what
// "Use this version" and "Download" leave in the app state.
#include "launcher/actions/data_action_support.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/sync_files.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_model.h"
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_widget.h"
#include "launcher/dialogs/version_sync_dialog/show_version_sync_dialog.h"
#include "launcher/pages/versions_page/version_card_widget.h"
#include "launcher/pages/versions_page/versions_page_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "tests/support/day_log_folder.h"
#include "tests/support/file_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using testsupport::FileServer;

namespace {

// Creates the parent folders first, because the paths nest under the system name and a Data
// folder, and opening a file does not create directories. The file is truncated so a file written
// again holds only the new bytes. A failed QVERIFY here returns from this helper only: the test is
// marked failed, but the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds a stored sync result like those the app keeps in downloadedVersions. Its 3 files and 1536
// bytes are what heldResult expects to read back: "All files: 3", and 1536 / 1024 = 1.5, shown as
// "Total capacity: 1.5 Kb".
VersionSyncStateStruct heldSyncState(const QString &systemName, const QString &zone, bool synchronised)
{
    VersionSyncStateStruct s;
    s.setSystemName(systemName);
    s.setGameZoneCode(zone);
    s.setFilesCount(3);
    s.setTotalCapacity(1536);
    s.setIsSynchronized(synchronised);
    return s;
}

} // namespace

// init gives each test slot fresh temporary folders, a fresh file server and a fresh window, and
// cleanup removes them again. The app state is a shared singleton that init resets.
class TestVersionSync : public QObject
{
    Q_OBJECT

    QWidget *m_window = nullptr;
    // m_root becomes the app's downloads path, which is the local side of every check. m_remote is
    // the folder served under /files.
    QTemporaryDir *m_root = nullptr;
    QTemporaryDir *m_remote = nullptr;
    FileServer *m_server = nullptr;
    QVAppState *app = QVAppState::instance();
    // Titles of the platform alerts asked during a test, with m_answer as the reply the responder
    // gives to each of them.
    QStringList m_questions;
    PlatformAlertAnswer m_answer = PlatformAlertAnswer::Ok;

    // Two files on the server; `onDisk` of them are already in the version folder.
    VersionStruct publishVersion(const QString &systemName, int onDisk)
    {
        // Collects one manifest entry for each of the two files.
        QJsonArray general;
        for (int i = 0; i < 2; ++i) {
            // Each file's bytes include its index, so the two files differ in content and in hash.
            const QByteArray bytes = QByteArray("content of file ") + QByteArray::number(i) + " – Ж文";
            const QString rel = QStringLiteral("Data/файл_%1.bin").arg(i);
            writeFile(QDir(m_remote->path()).filePath(systemName + QLatin1Char('/') + rel), bytes);
            // onDisk 0 puts no local copy on disk, 1 puts only file 0, and 2 puts both. A local
            // copy has the same bytes, so its CRC32 matches the manifest.
            if (i < onDisk)
                writeFile(QDir(m_root->path()).filePath(systemName + QLatin1Char('/') + rel), bytes);
            // The size is stored as a double because JSON numbers are doubles.
            general.append(QJsonObject{{"relative_path", rel},
                                       {"hash", crc32Text(getCRC32(bytes))},
                                       {"size", double(bytes.size())}});
        }
        // The manifest is served from this exact path, and manifestRequests counts the requests
        // made to it.
        m_server->setBody(QStringLiteral("/files/") + systemName + QStringLiteral("/general.json"),
                          QJsonDocument(QJsonObject{{"files", general}}).toJson(QJsonDocument::Compact));
        VersionStruct v;
        // The version string is the system name with "-v" added, for example "Arena-v". listed()
        // looks versions up by this string.
        v.setVersion(systemName + QStringLiteral("-v"));
        v.setSystemName(systemName);
        v.setGeneralManifestUrl(m_server->baseUrl() + QStringLiteral("/files/") + systemName +
                                QStringLiteral("/general.json"));
        v.setReleaseDate(QStringLiteral("2026-03-05T10:00:00Z"));
        // Starts unsynchronised, so only a check or a held result can mark it.
        v.setIsSynchronized(false);
        // The tests read the app's entry through listed() rather than the returned value, because
        // the app changes the entry in its own list.
        app->versions.append(v);
        return v;
    }

    // Returns the content of the newest dialog host on the window. It returns nullptr when no host
    // opened or when that content is not the sync dialog.
    GetUpdatesDialogWidget *open(const VersionStruct &version, VersionSyncDialogOptions options = {})
    {
        showVersionSyncDialog(version, m_window, options);
        const auto hosts = DialogHost::openHosts(m_window);
        return hosts.isEmpty() ? nullptr : qobject_cast<GetUpdatesDialogWidget *>(hosts.last()->content());
    }

    // A count above zero means the dialog fetched the manifest, that is, it ran a fresh check
    // instead of showing a held result.
    int manifestRequests(const QString &systemName) const
    {
        return m_server->requestCount(QStringLiteral("/files/") + systemName + QStringLiteral("/general.json"));
    }

    // When no entry matches, this returns a default-constructed version.
    VersionStruct listed(const QString &version) const
    {
        for (const VersionStruct &v : app->versions)
            if (v.version() == version)
                return v;
        return {};
    }

private Q_SLOTS:
    // The responder is installed once for the whole run. It records each alert's title and replies
    // with m_answer, so a test can script OK or Cancel without a real alert appearing.
    void initTestCase()
    {
        setPlatformAlertResponder([this](PlatformAlertKind, const QString &title, const QString &) {
            m_questions << title;
            return m_answer;
        });
    }

    // The state is reset and then reloaded from the preferences, and the current version is
    // cleared afterwards, so a version adopted and persisted by an earlier test does not carry
    // over. The device zone Z1 is the zone that held results are matched against.
    void init()
    {
        m_root = new QTemporaryDir;
        m_remote = new QTemporaryDir;
        app->reset();
        app->initializePersistedState(PreferencesStore::instance());
        app->setCurrentGameVersion(VersionStruct());
        app->setDownloadsPath(m_root->path());
        DeviceStruct zone;
        zone.setGameZoneCode(QStringLiteral("Z1"));
        app->setDevice(zone);
        m_server = new FileServer;
        // The server must be running before the folder is mapped and before publishVersion asks it
        // for baseUrl.
        QVERIFY(m_server->start());
        m_server->serveFolder(QStringLiteral("/files"), m_remote->path());
        m_window = new QWidget;
        m_window->resize(1024, 800);
        m_window->show();
        m_questions.clear();
        // Restores the default answer that a previous test may have changed.
        m_answer = PlatformAlertAnswer::Ok;
    }

    void cleanup()
    {
        // Deleting the window takes its dialogs with it. The server and the folders are deleted
        // only after the wait below.
        delete m_window;
        // No run of this test goes on into the next one (a run's job goes once it has ended).
        QTRY_VERIFY(data_actions::actionContext()->findChildren<SyncFilesJob *>().isEmpty());
        delete m_server;
        delete m_root;
        delete m_remote;
    }

    // A held result shows at once for its own zone only; the action follows
    // from the result and whether the version is the current one.
    void heldResult_data()
    {
        QTest::addColumn<QString>("heldZone");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("analysed");
        QTest::addColumn<QString>("action");
        // A held result for Z1 matches the device zone, so it shows without any analysis. The held
        // result for Z2 is ignored: a fresh check runs, and with no files on disk it offers
        // "Download 2".
        QTest::newRow("held, not current") << "Z1" << false << false << "Use this version";
        QTest::newRow("held, current") << "Z1" << true << false << "This is the current version";
        QTest::newRow("other zone's") << "Z2" << false << true << "Download 2";
    }
    void heldResult()
    {
        QFETCH(QString, heldZone);
        QFETCH(bool, current);
        QFETCH(bool, analysed);
        QFETCH(QString, action);
        // No local files, so any fresh check finds both files missing.
        const VersionStruct v = publishVersion(QStringLiteral("Arena"), 0);
        // Replaces all held results with a single synchronised result for this system.
        app->downloadedVersions = {heldSyncState(v.systemName(), heldZone, true)};
        if (current)
            app->setCurrentGameVersion(v);
        GetUpdatesDialogWidget *dialog = open(v);
        QVERIFY(dialog);
        // Before the first frame: the last row of the table.
        QCOMPARE(dialog->actionText()->text(), QStringLiteral("Unknown State"));
        // The verdict is in once the model has a sync state and no progress.
        QTRY_VERIFY(!dialog->model()->progress && dialog->model()->syncState);
        // Exactly one of the three shows the action. isVisibleTo(dialog) is used because it tests
        // visibility relative to the dialog.
        const QString shown = dialog->useButton()->isVisibleTo(dialog) ? *dialog->useButton()->text()
                              : dialog->downloadButton()->isVisibleTo(dialog) ? *dialog->downloadButton()->text()
                                                                              : dialog->actionText()->text();
        QCOMPARE(shown, action);
        // A held result must not reach the server at all, while the Z2 row must.
        QCOMPARE(manifestRequests(v.systemName()) > 0, analysed);
        if (!analysed) {
            QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("All files: 3"));
            QCOMPARE(dialog->detailLabel()->text(), QStringLiteral("Total capacity: 1.5 Kb"));
            QVERIFY(dialog->checkIcon()->isVisibleTo(dialog));
            QCOMPARE(listed(v.version()).isSynchronized(), false); // a held result marks nothing
        }
        QCOMPARE(dialog->versionLabel()->text(), v.version());
        // The release timestamp is shown as day.month.year.
        QCOMPARE(dialog->dateLabel()->text(), QStringLiteral("05.03.2026"));
    }

    // A fresh check marks the listed version; a complete folder is held, a
    // missing file is offered for download.
    void freshCheck_data()
    {
        QTest::addColumn<int>("onDisk");
        QTest::addColumn<bool>("synchronised");
        // Files on disk out of the two published: with one, one file is missing and "Download 1"
        // is offered; with both, the folder is complete.
        QTest::newRow("one missing") << 1 << false;
        QTest::newRow("complete") << 2 << true;
    }
    void freshCheck()
    {
        QFETCH(int, onDisk);
        QFETCH(bool, synchronised);
        // A non-ASCII system name runs through the folder path and the manifest URL.
        VersionStruct v = publishVersion(QStringLiteral("Арена 競技"), onDisk);
        // Both the local copy and the listed entry start with the opposite of the expected
        // verdict, so each comparison below proves that the check rewrote the flag.
        v.setIsSynchronized(!synchronised);
        app->versions.last().setIsSynchronized(!synchronised);
        // Made current so that the current version's flag must follow too, and so that the
        // complete case reads "This is the current version".
        app->setCurrentGameVersion(v);
        GetUpdatesDialogWidget *dialog = open(v);
        QVERIFY(dialog);
        // Seeing progress first shows that a real check ran, not a held result.
        QTRY_VERIFY(dialog->model()->progress.has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->model()->progress && dialog->model()->syncState, 10000);
        QCOMPARE(dialog->isSynchronized(), synchronised);
        QCOMPARE(listed(v.version()).isSynchronized(), synchronised);
        QCOMPARE(app->currentGameVersion().isSynchronized(), synchronised);
        // Only a complete folder is stored as a held result. A missing file adds none to the empty
        // list that init leaves.
        QCOMPARE(app->downloadedVersions.size(), synchronised ? 1 : 0);
        QCOMPARE(dialog->downloadButton()->isVisibleTo(dialog), !synchronised);
        if (!synchronised)
            QCOMPARE(*dialog->downloadButton()->text(), QStringLiteral("Download 1"));
        else
            QCOMPARE(dialog->actionText()->text(), QStringLiteral("This is the current version"));
        QVERIFY(dialog->rerunButton()->isVisibleTo(dialog));
    }

    // A failed or stopped check is no verdict: nothing changes, nothing is
    // offered, and the flag ends cleared.
    void noVerdict_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("404 manifest") << false;
        QTest::newRow("cancelled") << true;
    }
    void noVerdict()
    {
        QFETCH(bool, cancel);
        // The starting state is a full positive verdict: both files are on disk, the listed and
        // the current version are marked, and a Z1 result is held. Both rows must leave all of
        // this untouched.
        VersionStruct v = publishVersion(QStringLiteral("Arena"), 2);
        app->versions.last().setIsSynchronized(true);
        app->setCurrentGameVersion(app->versions.last());
        app->downloadedVersions = {heldSyncState(v.systemName(), QStringLiteral("Z1"), true)};
        if (!cancel)
            m_server->setMode(QStringLiteral("/files/Arena/general.json"), FileServer::Mode::NotFound);
        GetUpdatesDialogWidget *dialog = open(v);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->model()->syncState); // the held result first
        // Progress is asserted without waiting, so rerunCheck has to enter progress before it
        // returns.
        dialog->rerunCheck();
        QVERIFY(dialog->model()->progress.has_value());
        QVERIFY(dialog->cancelButton()->isVisibleTo(dialog));
        if (cancel) {
            dialog->cancelButton()->press();
        }
        // The held result is dropped as well: no sync state and no progress.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->model()->syncState && !dialog->model()->progress, 10000);
        QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("The version is not synchronized.."));
        QCOMPARE(dialog->actionText()->text(), QStringLiteral("Unknown State"));
        QVERIFY(!dialog->downloadButton()->isVisibleTo(dialog));
        QVERIFY(!dialog->useButton()->isVisibleTo(dialog));
        // Only a failure shows the error label. A cancel ends silently.
        QCOMPARE(dialog->errorLabel()->isVisibleTo(dialog), !cancel);
        QVERIFY(listed(v.version()).isSynchronized());
        QVERIFY(app->currentGameVersion().isSynchronized());
    }

    // The operator reads a short line in the language of the screen; the
    // address and the server's answer are in the day log for the support line.
    void failureLineInTheOperatorsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("badFolder");
        QTest::addColumn<QString>("line");
        QTest::newRow("manifest en") << "en" << false << "Could not load the version's file list. Try again.";
        QTest::newRow("manifest ru") << "ru" << false << "Не удалось загрузить список файлов версии. Повторите попытку.";
        QTest::newRow("manifest zh_Hans") << "zh_Hans" << false << "无法加载该版本的文件列表，请重试。";
        QTest::newRow("folder ru") << "ru" << true << "Не удалось подготовить папку версии на диске.";
    }
    void failureLineInTheOperatorsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, badFolder);
        QFETCH(QString, line);
        testsupport::DayLogFolder dayLog;
        // The locale is set before the dialog opens, so the dialog is built in that language.
        QVLanguageController::instance()->setLocale(language);
        VersionStruct v = publishVersion(QStringLiteral("Arena"), 0);
        if (badFolder)
            v.setSystemName(QStringLiteral("../Arena")); // a name that would climb out of the root
        else
            m_server->setMode(QStringLiteral("/files/Arena/general.json"), FileServer::Mode::NotFound);
        GetUpdatesDialogWidget *dialog = open(v);
        QVERIFY(dialog);
        // The error label appearing marks the end of the failed check.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->errorLabel()->isVisibleTo(dialog), 10000);
        const QString shown = dialog->errorLabel()->text();
        const QString toolTip = dialog->errorLabel()->toolTip();
        const QString logText = dayLog.lines().join(u'\n');
        // Everything is captured before the locale goes back to English, because a failing
        // QCOMPARE returns from the slot and would otherwise leave the locale set for later tests.
        QVLanguageController::instance()->setLocale(QStringLiteral("en"));

        QCOMPARE(shown, line);
        // The operator's tooltip must carry no URL, since "://" appears in none of the expected
        // text.
        QVERIFY2(!toolTip.contains(QLatin1String("://")), qPrintable(toolTip));
        if (!badFolder) {
            // The log keeps the manifest address and the 404 status.
            QVERIFY2(logText.contains(v.generalManifestUrl()), qPrintable(logText));
            QVERIFY2(logText.contains(QLatin1String("404")), qPrintable(logText));
        } else {
            QVERIFY2(logText.contains(QLatin1String("not a valid folder name")), qPrintable(logText));
        }
    }

    // A byte changed in place (same size) hides behind the marker: the check
    // on opening trusts it, the re-run icon reads every file again.
    void rerunReadsEveryFileDespiteTheMarker()
    {
        // Both files are on disk, so the first check completes and writes the marker.
        const VersionStruct v = publishVersion(QStringLiteral("Arena"), 2);
        GetUpdatesDialogWidget *dialog = open(v);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->model()->progress && dialog->model()->syncState, 10000);
        QVERIFY(dialog->isSynchronized()); // and the marker written
        // The dialog is closed and gone before the file is edited.
        DialogHost::openHosts(m_window).last()->closeDialog();
        QTRY_VERIFY(DialogHost::openHosts(m_window).isEmpty());

        const QString path = QDir(m_root->path()).filePath(QStringLiteral("Arena/Data/файл_0.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Flips one bit of byte 3. The file keeps its size, but its CRC32 no longer matches the
        // manifest.
        bytes[3] = bytes[3] ^ 0x20;
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        // With the held result gone, opening runs a check. That check trusts the marker, so it
        // still reports synchronised.
        app->downloadedVersions.clear(); // so the opening checks afresh

        dialog = open(v);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->model()->progress && dialog->model()->syncState, 10000);
        QVERIFY(dialog->isSynchronized());
        // The re-run reads every file, finds the CRC32 mismatch in file 0 and offers that one
        // file.
        dialog->rerunCheck();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->model()->progress && dialog->model()->syncState, 10000);
        QVERIFY(!dialog->isSynchronized());
        QCOMPARE(*dialog->downloadButton()->text(), QStringLiteral("Download 1"));
        QVERIFY(!listed(v.version()).isSynchronized());
    }

    // Closed while its check runs: the verdict still reaches the app state.
    void closedMidRun()
    {
        const VersionStruct v = publishVersion(QStringLiteral("Arena"), 2);
        GetUpdatesDialogWidget *dialog = open(v);
        QVERIFY(dialog);
        // Waits until the check is running, so the close lands mid-run.
        QTRY_VERIFY(dialog->model()->progress.has_value());
        DialogHost::openHosts(m_window).last()->closeDialog(); // an outside tap
        QTRY_VERIFY(DialogHost::openHosts(m_window).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(listed(v.version()).isSynchronized(), 10000);
        // The completed verdict is also stored as one held result.
        QCOMPARE(app->downloadedVersions.size(), 1);
    }

    // "Use this version": Cancel changes nothing; OK adopts the version as
    // checked, which survives a restart.
    void useThisVersion()
    {
        const VersionStruct v = publishVersion(QStringLiteral("Arena"), 2);
        // The held Z1 result shows the use button without a check.
        app->downloadedVersions = {heldSyncState(v.systemName(), QStringLiteral("Z1"), true)};
        GetUpdatesDialogWidget *dialog = open(v);
        QTRY_VERIFY(dialog->useButton()->isVisibleTo(dialog));

        // Cancel asks exactly one question, titled "Select version", and records false. The
        // current version stays the empty one set in init, and the dialog stays open.
        m_answer = PlatformAlertAnswer::Cancel;
        dialog->useButton()->press();
        QCOMPARE(m_questions, QStringList{QStringLiteral("Select version")});
        QCOMPARE(dialog->model()->useVersionAnswer, std::optional<bool>(false));
        QCOMPARE(app->currentGameVersion().version(), QString());
        QCOMPARE(DialogHost::openHosts(m_window).size(), 1);

        m_answer = PlatformAlertAnswer::Ok;
        // The spy is attached before the OK press, so it catches the change signal.
        QSignalSpy notified(app, &QVAppState::changed);
        dialog->useButton()->press();
        // At least one signal, because a single adoption may emit more than once.
        QVERIFY(notified.size() >= 1);
        QTRY_VERIFY(DialogHost::openHosts(m_window).isEmpty());
        QVERIFY(listed(v.version()).isSynchronized());

        // A reset followed by a reload from the preferences stands in for a restart. The adopted
        // version comes back with its synchronised flag.
        app->reset();
        app->initializePersistedState(PreferencesStore::instance());
        QCOMPARE(app->currentGameVersion().version(), v.version());
        QVERIFY(app->currentGameVersion().isSynchronized());
    }

    // "Download n" empties the download fields, sets them 100 ms later and closes.
    void downloadHandsOver()
    {
        const VersionStruct v = publishVersion(QStringLiteral("Arena"), 0);
        // An older downloading version is set, so the test can see the handover replace it.
        app->downloadingVersion = publishVersion(QStringLiteral("Older"), 0);
        GetUpdatesDialogWidget *dialog = open(v);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->downloadButton()->isVisibleTo(dialog), 10000);
        QCOMPARE(*dialog->downloadButton()->text(), QStringLiteral("Download 2"));
        dialog->downloadButton()->press();
        dialog->downloadButton()->press(); // a second press hands over nothing more
        // Right after the press the download field is empty. QTRY then waits for the delayed
        // setting.
        QCOMPARE(app->downloadingVersion.version(), QString());
        QTRY_COMPARE(app->downloadingVersion.version(), v.version());
        // Two files are listed to download, and the second press did not add to them.
        QCOMPARE(app->downloadingSyncState.filesToDownload().size(), 2);
        QTRY_VERIFY(DialogHost::openHosts(m_window).isEmpty());
    }

    // The two openers as they call it: the download panel with the defaults
    // (a tap outside closes), the versions page through a card's "Open"
    // (375 x 262, a tap outside does not close; closing marks it viewed).
    void openerSizes_data()
    {
        QTest::addColumn<bool>("fromVersionsPage");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("closeOnOutsideTap");
        QTest::newRow("download panel") << false << QSize(375, 255) << true;
        QTest::newRow("versions page") << true << QSize(375, 262) << false;
    }
    void openerSizes()
    {
        QFETCH(bool, fromVersionsPage);
        QFETCH(QSize, size);
        QFETCH(bool, closeOnOutsideTap);
        // The viewed list is cleared in the store and then reloaded, so no version counts as
        // viewed yet.
        PreferencesStore::instance()->remove(QStringLiteral("qv_viewedVersions"));
        app->initializePersistedState(PreferencesStore::instance());
        const VersionStruct v = publishVersion(QStringLiteral("Arena"), 2);
        app->downloadedVersions = {heldSyncState(v.systemName(), QStringLiteral("Z1"), true)};
        if (fromVersionsPage) {
            // The list is there and known good: the page fetches nothing.
            app->isVersionsReloadRequired = false;
            app->setIsVersionsWalkthroughCompleted(true);
            // The layout makes the page fill the window.
            auto *layout = new QVBoxLayout(m_window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *page = new VersionsPageWidget(m_window);
            layout->addWidget(page);
            QSignalSpy listed(page, &VersionsPageWidget::openingListed);
            page->show();
            // The cards are read only after the page signals that its list is ready.
            QVERIFY(listed.wait());
            // Only Arena is in the list, so exactly one card is expected.
            QCOMPARE(page->versionCards().size(), 1);
            page->versionCards().first()->openButton()->press();
        } else {
            showVersionSyncDialog(v, m_window);
        }
        // value(0) gives nullptr when no host is open, and the QVERIFY below catches that.
        DialogHost *host = DialogHost::openHosts(m_window).value(0);
        QVERIFY(host);
        QVERIFY(qobject_cast<GetUpdatesDialogWidget *>(host->content()));
        // The two openers must give boxes of 375 x 255 and 375 x 262.
        QCOMPARE(host->boxGeometry().size(), size);
        // The host takes the tap within the click.
        QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(5, 5));
        // The click near the host's corner counts as outside the box: it closes the dialog from
        // the download panel and leaves the one from the versions page open.
        QCOMPARE(DialogHost::openHosts(m_window).isEmpty(), closeOnOutsideTap);
        if (fromVersionsPage) {
            // Tapping outside does not mark the version viewed, while closing by the button does.
            QVERIFY(!app->viewedVersions().contains(v.systemName()));
            // The content was checked by qobject_cast above, so static_cast reaches the same
            // dialog.
            static_cast<GetUpdatesDialogWidget *>(host->content())->closeByButton();
            QVERIFY(DialogHost::openHosts(m_window).isEmpty());
            QCOMPARE(app->viewedVersions(), QStringList{v.systemName()});
        }
    }
};

// QTEST_MAIN creates the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestVersionSync)
#include "test_version_sync.moc"
