// The main road against the fake backend and a loopback file server: a new PC
// pairs, picks its zone card, opens a version, downloads its missing files
// through the rail's panel, and adopts the version, which is stored as
// synchronised across a restart.
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_widget.h"
#include "launcher/environment_values.h"
#include "launcher/pages/starting_page/activation_code_form.h"
#include "launcher/pages/starting_page/starting_page_model.h"
#include "launcher/pages/starting_page/starting_page_widget.h"
#include "launcher/pages/starting_page/zone_card.h"
#include "launcher/pages/versions_page/version_card_widget.h"
#include "launcher/pages/versions_page/versions_page_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/app/launcher_routes.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/widgets/side_nav/side_nav_widget.h"
#include "tests/support/fake_backend.h"
#include "tests/support/file_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::FakeBackend;
using testsupport::FakeReply;
using testsupport::FileServer;

class TestMainRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs the whole road in one slot. Each step reads the app state, the router page and the
    // backend requests that the step before it left, so the steps cannot be reordered or split
    // into separate slots.
    void pairPickDownloadAdopt()
    {
        // QVAppState is a single shared instance. reset() followed by initializePersistedState()
        // reloads whatever PreferencesStore holds, which is why the fields below are overwritten
        // only after that reload.
        QVAppState *app = QVAppState::instance();
        QTemporaryDir root, remote, localAppData;
        // Set before any launcher code runs, so anything in this process that reads LOCALAPPDATA
        // sees a temporary folder that is removed when the test ends.
        qputenv("LOCALAPPDATA", localAppData.path().toUtf8());
        app->reset();
        app->initializePersistedState(PreferencesStore::instance());
        // A new PC: nothing kept from an earlier run of this test.
        app->setDevice(DeviceStruct());
        app->setGameZoneCode(QString());
        app->setPinCode(QString());
        app->setPinCodeErrorsCount(0);
        app->setPinCodeErrorsBlockTime(0);
        app->setCurrentGameVersion(VersionStruct());
        // Downloads land under root; step 4 checks for the second file at
        // root/Arena/Windows_Server.
        app->setDownloadsPath(root.path());
        // appVersion is equal to the app_launcher_version that the device record carries from step
        // 1 on.
        app->systemID = QStringLiteral("hash");
        app->appVersion = QStringLiteral("1.0.0");
        app->setIsVersionsWalkthroughCompleted(true);
        {
            // A non-ASCII id written as raw UTF-8 bytes. Step 1 compares the registration body
            // with exactly this text, so the id has to pass from the file into the JSON unchanged.
            QFile id(stable_device_id::persistedIdFile());
            QVERIFY(id.open(QIODevice::WriteOnly));
            id.write("PC-ПК-机器-0001");
        }
        // Every platform alert is answered Ok at once, so no native prompt can stop the run.
        setPlatformAlertResponder([](PlatformAlertKind, const QString &, const QString &) {
            return PlatformAlertAnswer::Ok;
        });

        // The version's two files, served beside its manifest.
        FileServer files;
        // The manifest URL points at /files/Arena/general.json, and the files are stored under
        // remote/Arena/<relative path>. Both therefore sit beside each other under one served
        // folder.
        QVERIFY(files.start());
        files.serveFolder(QStringLiteral("/files"), remote.path());
        QJsonArray items;
        // Two files of 4096 and 4097 bytes, filled with 'a' and 'b', so each entry differs from
        // the other in both size and checksum.
        for (int i = 0; i < 2; ++i) {
            const QByteArray bytes = QByteArray(4096 + i, char('a' + i));
            const QString rel = QStringLiteral("Windows_Server/данные_%1.pak").arg(i);
            const QString path = QDir(remote.path()).filePath(QStringLiteral("Arena/") + rel);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            // Each manifest entry holds the relative path, the CRC32 text of the bytes and the
            // size. The size is stored as a double because JSON numbers are doubles.
            items.append(QJsonObject{{"relative_path", rel}, {"hash", crc32Text(getCRC32(bytes))},
                                     {"size", double(bytes.size())}});
        }
        // The manifest body is the compact form of {"files": [two entries]}.
        files.setBody(QStringLiteral("/files/Arena/general.json"),
                      QJsonDocument(QJsonObject{{"files", items}}).toJson(QJsonDocument::Compact));

        FakeBackend backend;
        QVERIFY(backend.start());
        QVDevEnvironmentValues::instance().serviceAPIUrl = backend.baseUrl();
        const QString devices = QStringLiteral("/functions/v1/get_launcher_device_v1");
        // The device lookup starts as an empty array, so the backend knows no device yet and step
        // 1 opens on the code form.
        backend.setReply(devices, FakeReply::json(QJsonArray{}));
        backend.setReply(QStringLiteral("/functions/v1/update_launcher_version_v1"), FakeReply::json(QJsonObject{}));
        backend.setReply(QStringLiteral("/functions/v1/register_launcher_device_by_code_v1"),
                         FakeReply::json(QJsonObject{{"ok", true}}));
        // Only the general manifest is given. is_synchronized starts false, so the flag that step
        // 6 reads must be the one set by adopting the version.
        const QJsonObject release{{"version", "2.0"}, {"system_name", "Arena"},
                                  {"general_manifest_url", files.baseUrl() + "/files/Arena/general.json"},
                                  {"zone_manifest_url", ""}, {"is_synchronized", false}};
        backend.setReply(QStringLiteral("/functions/v1/get_versions_v5"),
                         FakeReply::json(QJsonObject{{"releases", QJsonArray{release}}}));

        QWidget window;
        window.resize(1280, 800);
        // The rail has to exist beside the pages, because step 4 hands the download over to its
        // panel. It takes the left 300 pixels and the pages take the remaining 980.
        auto *rail = new SideNavWidget(3, &window);
        rail->setGeometry(0, 0, 300, 800);
        auto *pageHost = new QWidget(&window);
        pageHost->setGeometry(300, 0, 980, 800);
        AppStateNotifier notifier;
        notifier.showSplashImage = false;
        // The router builds each route's page inside pageHost. currentPage() and
        // currentRouteName() then follow each navigation.
        QVRouter router(&notifier, launcherRoutes(&notifier), pageHost);
        window.show();
        // Returns null whenever the current page is not a starting page. The QTRY waits below
        // therefore also cover the moment between one page and the next.
        auto startingPage = [&] { return qobject_cast<StartingPageWidget *>(router.currentPage()); };

        // 1. A new PC: the code form; a pairing code opens the page anew.
        router.goNamed(QStringLiteral("StartingPage"), {}, {}, instantFadeExtra());
        // The page is read only after its model has finished loading. With the empty device list
        // it settles on the "form" state.
        QTRY_VERIFY(startingPage() && !startingPage()->model()->isLoading);
        QCOMPARE(startingPage()->centreState(), QStringLiteral("form"));
        // From here on the device lookup returns a record for zone Z1. After pairing, the page
        // that reloads sees the zone instead of the form.
        backend.setReply(devices, FakeReply::json(QJsonArray{QJsonObject{
                                      {"game_zone_code", "Z1"}, {"game_zone_title", "Зона 1"},
                                      {"server_type", 1}, {"app_launcher_version", "1.0.0"}}}));
        QPointer<StartingPageWidget> first = startingPage();
        QTest::keyClicks(first->codeForm()->field(), QStringLiteral("735910"));
        first->refresh();
        first->codeForm()->button()->press();
        QTRY_VERIFY(!first);
        // Exactly one registration request is expected, and its body must carry the id written to
        // the file above.
        const auto registered = backend.requestsTo(QStringLiteral("/functions/v1/register_launcher_device_by_code_v1"));
        QCOMPARE(registered.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(registered.first().body).object().value("device_identificator").toString(),
                 QStringLiteral("PC-ПК-机器-0001"));

        // 2. The new page lists the zone; its card opens the versions page.
        QTRY_VERIFY(startingPage() && !startingPage()->model()->isLoading);
        QCOMPARE(startingPage()->centreState(), QStringLiteral("zones"));
        // Tapping the card navigates synchronously: the route name and the stored zone code are
        // both checked without waiting.
        startingPage()->zoneCards().first()->tapped();
        QCOMPARE(router.currentRouteName(), QStringLiteral("VersionsPage"));
        QCOMPARE(app->gameZoneCode(), QStringLiteral("Z1"));

        // 3. The page lists the version; its card's "Open": two files are missing.
        auto *versionsPage = qobject_cast<VersionsPageWidget *>(router.currentPage());
        QVERIFY(versionsPage);
        // Waits up to 10 s until the versions reply has built one card and the data-loading flag
        // is off.
        QTRY_VERIFY_WITH_TIMEOUT(versionsPage->versionCards().size() == 1 && !app->isDataLoading, 10000);
        QCOMPARE(app->versions.size(), 1);
        versionsPage->versionCards().first()->openButton()->press();
        // Scans the hosts open on the window for the one showing a GetUpdatesDialogWidget, and
        // returns null when there is none.
        auto dialogHost = [&]() -> DialogHost * {
            for (DialogHost *host : DialogHost::openHosts(&window))
                if (qobject_cast<GetUpdatesDialogWidget *>(host->content()))
                    return host;
            return nullptr;
        };
        auto dialog = [&]() -> GetUpdatesDialogWidget * {
            DialogHost *host = dialogHost();
            // The static_cast holds because dialogHost() only returns a host whose content passed
            // the qobject_cast.
            return host ? static_cast<GetUpdatesDialogWidget *>(host->content()) : nullptr;
        };
        QVERIFY(dialog());
        QCOMPARE(dialog()->version().version(), QStringLiteral("2.0"));
        QCOMPARE(dialogHost()->boxGeometry().size(), QSize(375, 262));
        // The download button appears only after the check has compared the manifest with the
        // disk. Its label counts the missing files: "Download 2" for the two entries.
        QTRY_VERIFY_WITH_TIMEOUT(dialog()->downloadButton()->isVisibleTo(dialog()), 10000);
        QCOMPARE(*dialog()->downloadButton()->text(), QStringLiteral("Download 2"));

        // 4. "Download" hands over to the rail's panel, which downloads the
        // files and opens the dialog again on a copy of the version.
        QPointer<GetUpdatesDialogWidget> opened = dialog();
        opened->downloadButton()->press();
        QTRY_VERIFY(!opened);
        // The panel may take up to 20 s. The dialog it opens must be a new object, not the first
        // one shown again.
        QTRY_VERIFY_WITH_TIMEOUT(dialog() != nullptr, 20000);
        QVERIFY(dialog() != opened);
        QCOMPARE(dialogHost()->boxGeometry().size(), QSize(375, 255)); // the panel's own opening
        // downloadingVersion is cleared once the panel has finished, so the file check on the next
        // line cannot run while files are still arriving.
        QTRY_VERIFY(app->downloadingVersion.version().isEmpty());
        QVERIFY(QFile::exists(QDir(root.path()).filePath(QStringLiteral("Arena/Windows_Server/данные_1.pak"))));

        // 5. The fresh check finds the version complete: adopt it.
        QTRY_VERIFY_WITH_TIMEOUT(dialog()->useButton()->isVisibleTo(dialog()), 10000);
        dialog()->useButton()->press();
        QTRY_VERIFY(!dialog());

        // 6. After a restart the adopted version is stored as synchronised.
        app->reset();
        app->initializePersistedState(PreferencesStore::instance());
        QCOMPARE(app->currentGameVersion().version(), QStringLiteral("2.0"));
        QCOMPARE(app->currentGameVersion().systemName(), QStringLiteral("Arena"));
        QVERIFY(app->currentGameVersion().isSynchronized());
        QCOMPARE(app->device().gameZoneCode(), QStringLiteral("Z1"));
    }
};

QTEST_MAIN(TestMainRoad)
#include "test_main_road.moc"
