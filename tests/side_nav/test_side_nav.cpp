// The side rail with its version and download panels, the download progress
// view against a real file server on 127.0.0.1, and the System ID panel.
#include "launcher/actions/pending_download.h"
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/custom_code/download_service/version_download.h"
#include "launcher/custom_code/platform/hardware_identity.h"
#include "launcher/custom_code/widgets/downloading_files_widget.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_model.h"
#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_widget.h"
#include "launcher/dialogs/dowloading_dialog/pulsing_rainbow_frame.h"
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_widget.h"
#include "launcher/dialogs/version_sync_dialog/show_version_sync_dialog.h"
#include "launcher/quorvin/dialog_host.h"
#include "qv_commons/auto_size_text.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/quorvin/nav/nav.h"
#include "qv_commons/quorvin_animations.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "qv_commons/loading_indicator.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/widgets/side_nav/side_nav_entry.h"
#include "launcher/widgets/side_nav/side_nav_model.h"
#include "launcher/widgets/side_nav/side_nav_widget.h"
#include "launcher/widgets/side_nav/version_widget_widget.h"
#include "launcher/widgets/system_id_widget/system_id_widget_model.h"
#include "launcher/widgets/system_id_widget/system_id_widget_widget.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/no_identity.h"
#include "tests/support/console_capture.h"
#include "tests/support/file_server.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

using testsupport::FileServer;

namespace {

// Lets every call queued so far run: what work already done queued (an
// opener, a completion) has happened once this returns.
void runQueuedCalls()
{
    // The flag lives in this frame, so the lambda has to run before the function returns.
    // QTRY_VERIFY spins the event loop until it has. Posted calls run in the order they were
    // queued, so anything queued earlier, such as a dialog opener or a completion, has run by
    // then.
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(ran);
}

// Compares red, green and blue each within `tolerance`, and ignores alpha. For example, (255,0,0)
// against (220,30,10) gives differences of 35, 30 and 10, all at most 40, so the colours count as
// near.
bool uikitNear(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor pixel(QWidget *w, QPoint at)
{
    // Renders the widget afresh on every call and reads one point in the widget's own coordinates,
    // so each check sees the widget as it is drawn at that moment.
    return w->grab().toImage().pixelColor(at);
}

// A window of the given width holding the rail at its left edge.
struct RailHost
{
    // The window is always 800 high. The row has no margins and no spacing, so the rail sits flush
    // at x = 0 and fills the full height. The stretch after it takes whatever width the rail
    // leaves.
    explicit RailHost(int selectedIndex, int width = 1024)
    {
        window.resize(width, 800);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        rail = new SideNavWidget(selectedIndex, &window);
        row->addWidget(rail);
        row->addStretch(1);
        window.show();
        // Waits until the window is exposed, so that later grabs and isVisible checks see a
        // laid-out, painted rail.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    SideNavWidget *rail = nullptr;
};

// When `synced` is omitted, the flag is never set. This lets versionStatus tell a missing flag
// apart from an explicit false.
VersionStruct version(const QString &text, const QString &systemName, std::optional<bool> synced = {})
{
    VersionStruct v;
    v.setVersion(text);
    v.setSystemName(systemName);
    // Only an engaged optional writes the flag, whether it holds true or false.
    if (synced)
        v.setIsSynchronized(*synced);
    return v;
}

// The content is deterministic. Byte i is (31·i + 7·seed) & 0xff, so with seed 1 the first bytes
// are 7, 38 and 69. Hashing the same bytes that go to disk makes the manifest's CRC match what the
// server serves.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7) & 0xff);
    return bytes;
}

// The identifier file as a first run leaves it.
bool storeIdentifier(const QString &id)
{
    // WriteOnly truncates any earlier file. The result is true only if the file opened and every
    // UTF-8 byte of `id` was written.
    QFile file(stable_device_id::persistedIdFile());
    return file.open(QIODevice::WriteOnly) && file.write(id.toUtf8()) == id.toUtf8().size();
}

using testsupport::NoIdentity;

// Hardware that answers only once the test lets it (then with nothing usable).
class SlowIdentity : public NoIdentity
{
public:
    // Both flags are atomic because the read polls them off the UI thread while the test reads and
    // sets them on the UI thread. The test waits on `started` while the UI stays responsive, which
    // shows the read does not block the UI thread.
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    // Sets `started` first, so the test knows the read is under way. It then sleeps in 2 ms steps
    // until `release` is set, and answers with an empty string.
    QString productUuid(const IdentityLog &) override
    {
        started = true;
        while (!release)
            QThread::msleep(2);
        return {};
    }
};

// A page's rail model that counts its disposals.
class CountingSideNavModel : public SideNavModel
{
public:
    // Counts dispose() calls so a test can prove that the rail never disposes a model it was lent.
    int disposed = 0;
    void dispose() override
    {
        // Counts first, then runs the base dispose, so the model is still really torn down
        // whenever it is disposed.
        ++disposed;
        SideNavModel::dispose();
    }
};

} // namespace

// Each case gets a fresh app state, a fresh downloads folder, a fresh served folder and a fresh
// file server. init() creates them and cleanup() deletes them.
class TestSideNav : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_root = nullptr;
    // The folder the server exposes under /files. publish() writes each version's files into it,
    // in a subfolder named after the system.
    QTemporaryDir *m_remote = nullptr;
    FileServer *m_server = nullptr;
    // Never reset between cases, so every published list gets a check time and a version text no
    // earlier call used.
    int m_listCounter = 0;

    // Puts files on the server and makes them the pending download of the app
    // state, as the version sync dialog does.
    QList<FileManifestStruct> publish(const QString &systemName, int count, int size = 100000)
    {
        // Each file i is written to <served folder>/<system>/f<i>.bin. Its manifest entry carries
        // the relative path "f<i>.bin", the CRC of the same bytes, the size, and a base URL ending
        // in "/files/<system>/". Base URL plus relative path is therefore exactly
        // remotePath(system, i).
        QList<FileManifestStruct> list;
        for (int i = 0; i < count; ++i) {
            const QString rel = QStringLiteral("f%1.bin").arg(i);
            const QByteArray bytes = pattern(size, i);
            const QString path = QDir(m_remote->path()).filePath(systemName + QLatin1Char('/') + rel);
            // Creates the system's subfolder before the first file is written into it.
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            FileManifestStruct e;
            e.setRelativePath(rel);
            e.setHash(crc32Text(getCRC32(bytes)));
            e.setSize(bytes.size());
            e.setBaseUrl(m_server->baseUrl() + QStringLiteral("/files/") + systemName + QLatin1Char('/'));
            list << e;
        }
        VersionSyncStateStruct sync;
        sync.setSystemName(systemName);
        sync.setFilesToDownload(list);
        // The total is count × size. For example, three files of 200000 bytes give 600000.
        sync.setTotalCapacity(qint64(count) * size);
        // A new check time makes every list a new one for the download.
        sync.setLastCheckTime(QDateTime::fromMSecsSinceEpoch(1700000000000LL + ++m_listCounter * 1000));
        // Writes the app state fields directly. Callers that need already-built widgets to notice
        // the change wrap the call in app->update.
        QVAppState::instance()->downloadingSyncState = sync;
        // The version text is "1.2." followed by the counter, so the third publish in a run gives
        // "1.2.3".
        QVAppState::instance()->downloadingVersion = version(QStringLiteral("1.2.") + QString::number(m_listCounter),
                                                             systemName);
        return list;
    }

    QString remotePath(const QString &systemName, int i) const
    {
        // The same path publish() gives file i, relative to the server, for use with setMode and
        // requestCount.
        return QStringLiteral("/files/%1/f%2.bin").arg(systemName).arg(i);
    }

    DownloadingFilesWidget *makeView(QWidget *parent, std::function<void(bool)> onComplete)
    {
        // The view is parented to `parent`, which deletes it. The three texts are what the Pause
        // button, the Retry button and the paused message show, which
        // progressViewRunningPausedRetriedComplete checks against "Pause" and "Not all files".
        auto *view = new DownloadingFilesWidget({pendingDownload, currentFolderRule}, qInf(), qInf(),
                                                std::move(onComplete), QColor(), QColor(),
                                                QStringLiteral("Pause"), QStringLiteral("Retry"),
                                                QStringLiteral("Not all files"), parent);
        return view;
    }

    // A view in `host` over three files whose second one hangs halfway.
    DownloadingFilesWidget *viewOverHungDownload(QWidget &host, const QString &systemName, QList<bool> *completions,
                                                 bool paced)
    {
        // The host is made 297 wide, the same width the rail gives its download panel box.
        host.resize(297, 240);
        // Three files of 200000 bytes each. Stalling f1 leaves f0 done and the run hung on the
        // second of three, so the count reads "1/3, 33%".
        publish(systemName, 3, 200000);
        m_server->setMode(remotePath(systemName, 1), FileServer::Mode::Stall);
        // Each completion appends its ok flag to the caller's list, so a test can see both how
        // many completions arrived and what each one said.
        DownloadingFilesWidget *view = makeView(&host, [completions](bool ok) { *completions << ok; });
        view->setProgressPaced(paced);
        view->resize(host.size());
        host.show();
        return view;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registers the theme fonts once for the run. Widths, ellipses and line counts in the
        // checks then come from the theme's fonts rather than from system fallbacks.
        QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
    }

    void init()
    {
        // Starts every case from an empty app state. Tests that publish or set versions would
        // otherwise see the previous case's download.
        QVAppState::instance()->reset();
        m_root = new QTemporaryDir;
        m_remote = new QTemporaryDir;
        // Finished downloads land under m_root. finishedDownloadOpensSyncDialogOnce reads the
        // files back from there.
        QVAppState::instance()->setDownloadsPath(m_root->path());
        m_server = new FileServer;
        QVERIFY(m_server->start());
        // Anything written under m_remote becomes reachable at /files on the server's base URL.
        m_server->serveFolder(QStringLiteral("/files"), m_remote->path());
        // Clears any responder or opener a previous case installed. Their lambdas capture that
        // case's locals by reference.
        setPlatformAlertResponder({});
        setVersionSyncDialogOpenerForTesting({});
    }

    void cleanup()
    {
        // The download is process-wide: leave it idle for the next case.
        VersionDownload::instance()->follow({QStringLiteral("-"), {}, std::nullopt});
        // Destroys every object scheduled with deleteLater during the case before the server and
        // temporary folders below are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_server;
        delete m_root;
        // Each QTemporaryDir removes its folder and contents when it is deleted.
        delete m_remote;
        // Cleared again here because the case's lambdas captured locals that no longer exist once
        // the case returns.
        setPlatformAlertResponder({});
        setVersionSyncDialogOpenerForTesting({});
    }

    // --- outside text ---------------------------------------------------

    // Every label fed by the backend shows markup and <img src=file:> as
    // the characters they are.
    void outsideTextIsPlain_data()
    {
        // The column value repeats the row name, and outsideTextIsPlain branches on it to pick
        // which label to build and check.
        QTest::addColumn<QString>("where");
        QTest::newRow("snack bar") << "snack bar";
        QTest::newRow("zone title") << "zone title";
        QTest::newRow("game server zone") << "game server zone";
        QTest::newRow("chosen version") << "chosen version";
        QTest::newRow("downloading version") << "downloading version";
        QTest::newRow("file being downloaded") << "file being downloaded";
    }

    void outsideTextIsPlain()
    {
        QFETCH(QString, where);
        // Carries both bold markup and an image tag pointing at a local file. A rich-text label
        // would render the markup and could load the file, whereas a plain one shows every
        // character.
        const QString hostile = QStringLiteral("<b>bold</b><img src=\"file:///etc/hostname\">");
        QVAppState *app = QVAppState::instance();
        QWidget window;
        QLabel *label = nullptr;
        bool textChecked = true;
        std::unique_ptr<RailHost> host;
        if (where == QLatin1String("snack bar")) {
            window.show();
            showSnackBar(&window, hostile, 4000, Qt::black);
            // The label the snack bar host attached to `window` uses to show the message just
            // posted.
            label = SnackBarHost::of(&window)->label();
        } else if (where == QLatin1String("zone title")) {
            DeviceStruct device;
            device.setGameZoneTitle(hostile);
            app->setDevice(device);
            host = std::make_unique<RailHost>(1);
            label = host->rail->zoneLabel();
        } else if (where == QLatin1String("game server zone")) {
            app->gameServer.setGameZoneCode(hostile);
            host = std::make_unique<RailHost>(1);
            label = host->rail->zoneLabel();
        } else if (where == QLatin1String("chosen version")) {
            app->setCurrentGameVersion(version(hostile, QStringLiteral("s")));
            host = std::make_unique<RailHost>(1);
            label = host->rail->versionPanel()->versionLabel();
        } else {
            // One published file makes the rail build its download panel. Only after that is the
            // version text overwritten with the markup.
            publish(QStringLiteral("plain"), 1);
            app->downloadingVersion.setVersion(hostile);
            host = std::make_unique<RailHost>(1);
            // The panel is found among the box's children, since the rail exposes only the box.
            auto *panel = host->rail->downloadPanelBox()->findChild<DowloadingDialogWidget *>();
            QVERIFY(panel);
            if (where == QLatin1String("downloading version")) {
                label = panel->versionLabel();
            } else {
                label = panel->findChild<DownloadingFilesWidget *>()->filePathLabel();
                textChecked = false; // the manifest's paths are checked before they get here
            }
        }
        QVERIFY(label);
        // The essential check: with PlainText, Qt never interprets the string as HTML, whatever
        // the backend sends.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        if (textChecked)
            QCOMPARE(label->text(), hostile);
        // Clears the app state while the rail built from it still exists, so the hostile texts are
        // gone before the widgets are destroyed.
        app->reset();
    }

    // --- the rail -------------------------------------------------------

    void railFrame()
    {
        // Entry 3 is lit, and the 1024-wide window leaves room for the rail's content.
        RailHost host(3);
        SideNavWidget *rail = host.rail;
        QCOMPARE(rail->width(), 300);
        QCOMPARE(rail->height(), 800);
        const LightModeTheme theme = QuorvinTheme::of();
        QVERIFY(rail->content()->isVisible());
        // Near the bottom middle, the rail's background is clay. At x = 299, the rightmost column,
        // the colour is simon at both top and bottom, which shows a divider running the full
        // height of the right edge.
        QCOMPARE(pixel(rail, {150, 790}), theme.clay);
        QCOMPARE(pixel(rail, {299, 790}), theme.simon);
        QCOMPARE(pixel(rail, {299, 10}), theme.simon);
        QCOMPARE(rail->titleLabel()->text(), QStringLiteral("LAUNCHER"));
        QCOMPARE(rail->entries().size(), 6);
        QList<int> order;
        for (SideNavEntry *e : rail->entries())
            order << e->number();
        // entries() returns entries in layout order, which is not their numbers. entry(n) looks an
        // entry up by its number, so entry(7) is the second from the top.
        QCOMPARE(order, (QList<int>{1, 7, 3, 4, 5, 2}));
        QCOMPARE(rail->entry(3)->text(), QStringLiteral("Versions"));
        // For example, a 300-wide rail gives 284-wide entries.
        QCOMPARE(rail->entry(3)->width(), 300 - 16);
        QCOMPARE(rail->entry(3)->height(), 56);
    }

    void railTextsEndInEllipsis_data()
    {
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("zoneTitle");
        QTest::addColumn<QString>("chosenVersion");
        QTest::addColumn<QString>("language");
        // A short row that fits, and a row of long texts in Russian that must be cut.
        QTest::newRow("release candidate") << "1.14.25-rc.3" << "Moscow" << "1.4.2" << "en";
        QTest::newRow("long texts, Russian")
            << "1.14.25-rc.3+build.20261215" << "Зона виртуальной реальности на Тверской улице, 12"
            << "1.14.25-rc.3-hotfix-very-long-build-name-2026" << "ru";
    }

    void railTextsEndInEllipsis()
    {
        QFETCH(QString, appVersion);
        QFETCH(QString, zoneTitle);
        QFETCH(QString, chosenVersion);
        QFETCH(QString, language);
        QVAppState *app = QVAppState::instance();
        app->appVersion = appVersion;
        DeviceStruct device;
        device.setGameZoneTitle(zoneTitle);
        app->setDevice(device);
        app->setCurrentGameVersion(version(chosenVersion, QStringLiteral("s"), true));
        // Saved so the locale can be put back at the end of the case.
        const QString before = QVLanguageController::instance()->languageCode();
        QVLanguageController::instance()->setLocale(language);
        RailHost host(3);
        SideNavWidget *rail = host.rail;
        // Maps a child's right edge into rail coordinates, so labels in nested layouts can be
        // compared against the rail's width.
        auto right = [rail](QWidget *w) { return w->mapTo(rail, QPoint(w->width(), 0)).x(); };

        // The title is whole, in a line box of 0.8 of its size.
        auto *title = qobject_cast<QVTextLabel *>(rail->titleLabel());
        QVERIFY(title);
        QCOMPARE(title->displayedText(), title->text());
        QVERIFY(title->width() >= title->naturalWidth());
        // qRound(24 × 0.8) = qRound(19.2) = 19 pixels high.
        QCOMPARE(title->height(), qRound(24 * 0.8));

        // What does not fit ends in an ellipsis, inside the rail.
        const QList<QVTextLabel *> cut = {qobject_cast<QVTextLabel *>(rail->versionChip()),
                                          qobject_cast<QVTextLabel *>(rail->zoneLabel()),
                                          qobject_cast<QVTextLabel *>(rail->versionPanel()->versionLabel())};
        for (QVTextLabel *label : cut) {
            QVERIFY(label);
            // No cut label may reach past 8 pixels inside the rail's right edge. The label's text
            // is printed if the check fails.
            QVERIFY2(right(label) <= SideNavWidget::kWidth - 8, qPrintable(label->text()));
            // A label is cut only when its natural width is larger than its contents rect. It must
            // then end in U+2026; otherwise it shows its whole text.
            if (label->naturalWidth() > label->contentsRect().width())
                QVERIFY2(label->displayedText().endsWith(QChar(0x2026)), qPrintable(label->displayedText()));
            else
                QCOMPARE(label->displayedText(), label->text());
        }
        // Zone titles longer than 20 characters, such as the Russian row's, must be cut. This
        // holds whatever naturalWidth reports.
        if (zoneTitle.size() > 20)
            QVERIFY(qobject_cast<QVTextLabel *>(rail->zoneLabel())->displayedText().endsWith(QChar(0x2026)));
        // Puts back the locale saved above, so later cases run in the language they expect.
        QVLanguageController::instance()->setLocale(before);
    }

    void pageOwnsTheRailModel()
    {
        // A page lends its model to the rail; the rail neither makes a second
        // one nor disposes the lent one.
        QWidget page;
        // Shared ownership: the test keeps its own reference and lends another to the rail through
        // wrapWithModel.
        auto pageModel = std::make_shared<CountingSideNavModel>();
        // initializeFor builds the sub-models: the version panel's, the download panel's, and the
        // download panel's close button model.
        pageModel->initializeFor(&page);
        const auto versionModel = pageModel->versionWidgetModel;
        const auto downloadModel = pageModel->dowloadingDialogModel;
        QVERIFY(versionModel && downloadModel && downloadModel->closeButtonWidgetModel);
        int pageRebuilds = 0;
        QPointer<SideNavWidget> rail;
        // The builder both stores the rail in the QPointer and returns it as the host's content.
        // The rebuild callback only counts.
        QWidget *host = wrapWithModel<SideNavModel>(
            pageModel, [&](QWidget *h) { return rail = new SideNavWidget(3, h); }, [&] { ++pageRebuilds; }, &page);
        // The rail uses the very object it was lent, not a copy or a fresh model.
        QCOMPARE(rail->model().get(), static_cast<SideNavModel *>(pageModel.get()));
        QCOMPARE(pageModel->versionWidgetModel, versionModel);
        QCOMPARE(pageModel->dowloadingDialogModel, downloadModel);
        // The version panel is bound to the same sub-model pointer that initializeFor created.
        QCOMPARE(rail->versionPanel()->model(), versionModel.get());
        // Deleting the host deletes the rail, its child, which nulls the QPointer. The zero count
        // that follows shows the rail's teardown never called dispose() on the lent model.
        delete host;
        QVERIFY(rail.isNull());
        QCOMPARE(pageModel->disposed, 0);

        // Standing alone, the rail makes and initialises its own.
        SideNavWidget alone(1);
        // Without a lent model, the rail's own model is already initialised and has its download
        // sub-model when construction returns.
        QVERIFY(alone.model()->isInitialized);
        QVERIFY(alone.model()->dowloadingDialogModel);
    }

    void versionChip_data()
    {
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("chip");
        // The chip is "v." followed by the app version. An empty version leaves just "v.".
        QTest::newRow("known") << "1.4.2" << "v.1.4.2";
        QTest::newRow("unknown") << "" << "v.";
    }

    void versionChip()
    {
        QFETCH(QString, appVersion);
        QFETCH(QString, chip);
        QVAppState::instance()->appVersion = appVersion;
        RailHost host(1);
        QCOMPARE(host.rail->versionChip()->text(), chip);
    }

    void selectedEntry_data()
    {
        QTest::addColumn<int>("selectedIndex");
        QTest::addColumn<int>("lit");
        // Numbers that have an entry light exactly that entry. 10 and 6 match no entry, so no
        // entry is lit.
        QTest::newRow("games") << 1 << 1;
        QTest::newRow("settings") << 2 << 2;
        QTest::newRow("versions") << 3 << 3;
        QTest::newRow("wiki") << 4 << 4;
        QTest::newRow("support") << 5 << 5;
        QTest::newRow("news") << 7 << 7;
        QTest::newRow("devices page") << 10 << -1;
        QTest::newRow("six") << 6 << -1;
    }

    void selectedEntry()
    {
        QFETCH(int, selectedIndex);
        QFETCH(int, lit);
        RailHost host(selectedIndex);
        const LightModeTheme theme = QuorvinTheme::of();
        for (SideNavEntry *e : host.rail->entries()) {
            const bool isLit = e->number() == lit;
            QCOMPARE(e->isLit(), isLit);
            // An unlit entry draws its content at 0.7 opacity, a lit one at full opacity.
            QCOMPARE(e->contentOpacity(), isLit ? 1.0 : 0.7);
            // The fill as drawn, just inside the rounded corner's reach.
            const QPoint inside = e->mapTo(host.rail, QPoint(e->width() / 2, 2));
            QCOMPARE(pixel(host.rail, inside), isLit ? theme.eerieBlack : theme.clay);
        }
    }

    void entryTapNavigatesByName()
    {
        // The router is built on `notifier` and a host page, with one route per rail destination,
        // each showing an empty widget.
        AppStateNotifier notifier;
        QWidget pageHost;
        QList<QVRoute> routes;
        for (const char *name : {"GamesPage", "NewsPage", "VersionsPage", "WikiPage", "SupportPage", "SettingsPage"})
            routes << QVRoute{QString::fromLatin1(name), QStringLiteral("/") + QString::fromLatin1(name), {},
                              [](QWidget *ctx, const QVParameters &) { return new QWidget(ctx); }, {}, false};
        // The rail is built without any reference to `router`, yet its taps change the router's
        // page.
        QVRouter router(&notifier, routes, &pageHost);
        QSignalSpy pages(&router, &QVRouter::pageChanged);

        RailHost host(3);
        // Entry 7 is the News entry, so the tap goes by the entry's route name, not its position.
        QTest::mouseClick(host.rail->entry(7), Qt::LeftButton);
        QCOMPARE(router.currentRouteName(), QStringLiteral("NewsPage"));
        // A rail tap uses the instant-fade transition.
        QCOMPARE(router.currentTransition(), TransitionInfo::instantFade());
        // The lit entry has no guard: its page is shown again.
        const auto before = pages.count();
        // The first tap goes from News to Versions and the second repeats Versions. Each emits
        // pageChanged, which gives the count of two.
        QTest::mouseClick(host.rail->entry(3), Qt::LeftButton);
        QTest::mouseClick(host.rail->entry(3), Qt::LeftButton);
        QCOMPARE(router.currentRouteName(), QStringLiteral("VersionsPage"));
        QCOMPARE(pages.count(), before + 2);
        QCOMPARE(host.rail->entry(2)->routeName(), QStringLiteral("SettingsPage"));
    }

    void versionsBadge()
    {
        QVAppState *app = QVAppState::instance();
        RailHost host(1);
        SideNavEntry *versions = host.rail->entry(3);
        // With no versions, there is no badge at all: the count is an empty optional, not zero.
        QVERIFY(!versions->badgeCount().has_value());

        app->update([&] {
            // Three versions, of which A and C are marked as viewed inside the same update.
            app->versions = {version("1", "A"), version("2", "B"), version("3", "C")};
            app->addToViewedVersions("A");
            app->addToViewedVersions("C");
        });
        // The count is the number of versions, here 3, not the two unviewed ones. The primary
        // colour appears while any version is still unviewed.
        QCOMPARE(versions->badgeCount(), std::optional<int>(3));
        QCOMPARE(versions->badgeColor(), QuorvinTheme::of().primary);

        app->update([&] { app->addToViewedVersions("B"); });
        // Once B is viewed as well, the count stays at 3 and only the colour changes, to simon.
        QCOMPARE(versions->badgeCount(), std::optional<int>(3));
        QCOMPARE(versions->badgeColor(), QuorvinTheme::of().simon);
        // The badge as drawn: its centre, 16 + 12 from the entry's right edge.
        const QPoint centre = versions->mapTo(host.rail, QPoint(versions->width() - 28, 28 - 8));
        QCOMPARE(pixel(host.rail, centre), QuorvinTheme::of().simon);

        // Clearing the list removes the badge again, back to an empty optional.
        app->update([&] { app->versions.clear(); });
        QVERIFY(!versions->badgeCount().has_value());
    }

    void zoneLine()
    {
        QVAppState *app = QVAppState::instance();
        DeviceStruct stored;
        // The stored device names zone Z1, and the app's zone code is Z1 as well.
        stored.setGameZoneCode("Z1");
        stored.setGameZoneTitle("Hall One");
        app->setDevice(stored);
        app->setGameZoneCode("Z1");
        RailHost host(1);
        SideNavWidget *rail = host.rail;
        // Before the zone records arrive the stored zone is unknown: warning.
        QVERIFY(rail->zoneWarningIcon()->isVisible());
        QCOMPARE(rail->zoneLabel()->text(), QStringLiteral("Hall One"));

        DeviceStruct other;
        other.setGameZoneCode("Z2");
        // A zone record exists, but not for Z1, so the warning stays on.
        app->update([&] { app->devices = {other}; });
        QVERIFY(rail->zoneWarningIcon()->isVisible());
        // Once the list holds the stored device, its zone is known and the warning hides. The
        // label still shows the stored title.
        app->update([&] { app->devices = {other, stored}; });
        QVERIFY(!rail->zoneWarningIcon()->isVisible());
        QCOMPARE(rail->zoneLabel()->text(), QStringLiteral("Hall One"));

        // A PIN-selected game server's zone wins over everything.
        app->update([&] {
            app->devices.clear();
            // With the device list empty again, the game server's zone code alone decides both the
            // label and the warning.
            app->gameServer.setGameZoneCode("A12");
        });
        QCOMPARE(rail->zoneLabel()->text(), QStringLiteral("A12"));
        QVERIFY(!rail->zoneWarningIcon()->isVisible());
    }

    void versionStatus_data()
    {
        // -1 leaves the flag unset, 0 sets it to false, and 1 sets it to true.
        QTest::addColumn<int>("synced"); // -1 missing
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pulsing");
        QTest::newRow("synchronized") << 1 << "Is synchronized" << false;
        QTest::newRow("not synchronized") << 0 << "Is not synchronized.." << true;
        // A missing flag reads the same as false: the error text and the pulse.
        QTest::newRow("missing flag") << -1 << "Is not synchronized.." << true;
    }

    void versionStatus()
    {
        QFETCH(int, synced);
        QFETCH(QString, text);
        QFETCH(bool, pulsing);
        QVAppState *app = QVAppState::instance();
        // Turns the int column into an empty optional for -1, otherwise into true or false.
        app->setCurrentGameVersion(version("2.0.1", "G", synced < 0 ? std::nullopt : std::optional<bool>(synced == 1)));
        RailHost host(1);
        VersionWidgetWidget *panel = host.rail->versionPanel();
        QCOMPARE(panel->captionLabel()->text(), QStringLiteral("Game version:"));
        QCOMPARE(panel->versionLabel()->text(), QStringLiteral("2.0.1"));
        QLabel *status = panel->statusLabel();
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), text);
        // The not-synchronised text is drawn in the theme's error colour, the synchronised one in
        // a fixed RGB green.
        QCOMPARE(status->palette().color(QPalette::WindowText),
                 pulsing ? QuorvinTheme::of().error : QColor::fromRgb(58, 225, 114));
        // Exactly one line shows.
        QCOMPARE(panel->synchronizedLabel()->isVisible() + panel->notSynchronizedLabel()->isVisible(), 1);
        // The label paints its own pulse: no effect takes the window's picture.
        QVERIFY(!status->graphicsEffect());
        // The pulse object exists only while the version is not synchronised.
        PageLoadEffect *effect = panel->statusPulse();
        QCOMPARE(effect != nullptr, pulsing);
        if (effect) {
            auto *label = qobject_cast<QVTextLabel *>(status);
            QVERIFY(label);
            // One cycle is 1000 ms. At 0 ms the opacity is 0. At 500 ms it lies strictly between
            // 0.2 and 0.8, and the label paints with exactly the opacity the pulse reports.
            QCOMPARE(effect->cycleMs(), 1000);
            effect->animation()->setCurrentTime(0);
            QCOMPARE(effect->currentOpacity(), 0.0);
            QCOMPARE(label->paintOpacity(), 0.0);
            effect->animation()->setCurrentTime(500);
            QVERIFY(label->paintOpacity() > 0.2 && label->paintOpacity() < 0.8);
            QCOMPARE(label->paintOpacity(), effect->currentOpacity());
        }

        // It follows the app state.
        app->update([&] { app->setCurrentGameVersion(version("2.0.2", "G", true)); });
        QCOMPARE(panel->statusLabel()->text(), QStringLiteral("Is synchronized"));
        QCOMPARE(panel->versionLabel()->text(), QStringLiteral("2.0.2"));
    }

    void narrowWindowKeepsWidthLineAndPanel()
    {
        QVAppState *app = QVAppState::instance();
        // A 700-wide window.
        RailHost host(1, 700);
        SideNavWidget *rail = host.rail;
        // The rail keeps its 300-pixel width and its right-edge divider, but hides its content.
        QCOMPARE(rail->width(), 300);
        QVERIFY(!rail->content()->isVisible());
        QCOMPARE(pixel(rail, {299, 400}), QuorvinTheme::of().simon);

        // Publishing under update makes the existing rail add its download panel.
        app->update([&] { publish(QStringLiteral("Narrow"), 1); });
        QVERIFY(rail->downloadPanelBox());
        // The panel box shows even though the rail's content is hidden.
        QVERIFY(rail->downloadPanelBox()->isVisible());

        // Widening the window brings the content back.
        host.window.resize(1024, 800);
        // QTRY because the rail reacts to the resize through relayout, not immediately.
        QTRY_VERIFY(rail->content()->isVisible());
    }

    // --- the download panel in the rail ----------------------------------

    void panelShownOnlyWhileVersionTextSet()
    {
        QVAppState *app = QVAppState::instance();
        VersionSyncStateStruct sync;
        // The state has a capacity, but the version below has no text, and that alone keeps the
        // panel away.
        sync.setTotalCapacity(1536);
        app->downloadingSyncState = sync;
        VersionStruct noText;
        noText.setSystemName("Game");
        noText.setIsSynchronized(false);
        app->downloadingVersion = noText;
        RailHost host(3);
        SideNavWidget *rail = host.rail;
        // No box is built while the downloading version's text is empty.
        QVERIFY(!rail->downloadPanelBox());

        // One published file of 100000 bytes, with version text set, brings the box in.
        app->update([&] { publish(QStringLiteral("Shown"), 1); });
        QWidget *box = rail->downloadPanelBox();
        QVERIFY(box);
        // On a window 800 high the box would cover Tech support and Settings:
        // it sits below the entries and gives up height instead.
        int entriesBottom = 0;
        for (int number : {1, 2, 3, 4, 5, 7})
            entriesBottom = qMax(entriesBottom, rail->entry(number)->geometry().bottom() + 1);
        // Placed 80 above the bottom, a 320-high box would start at 800 − 80 − 320 = 400, so the
        // entries reaching past 400 would be covered.
        QVERIFY(entriesBottom > 800 - 80 - 320);
        // The box is 8 below the last entry and ends 8 above the bottom. For example, entries
        // ending at 500 give (1, 508, 297, 284), whose last row is 791.
        QCOMPARE(box->geometry(), QRect(1, entriesBottom + 8, 297, 800 - entriesBottom - 16));
        // Where there is room, 320 high and 80 above the rail's bottom edge.
        host.window.resize(1024, 1080);
        // Here the box starts at 1080 − 400 = 680 and its last row is 999.
        QTRY_COMPARE(box->geometry(), QRect(1, 1080 - 80 - 320, 297, 320));
        // y = 996 is inside the box near its bottom, and clay shows there.
        QCOMPARE(pixel(rail, {150, 1080 - 80 - 4}), QuorvinTheme::of().clay);
        auto *panel = box->findChild<DowloadingDialogWidget *>();
        QVERIFY(panel);
        QCOMPARE(panel->versionLabel()->text(), app->downloadingVersion.version());
        // 100000 bytes / 1024 = 97.66, shown to one decimal as 97.7.
        QCOMPARE(panel->sizeLabel()->text(), QStringLiteral("97.7 Kb"));
        // The panel works on the rail's model, not one of its own.
        QCOMPARE(panel->model(), rail->model()->dowloadingDialogModel);
        QVERIFY(panel->model()->closeButtonWidgetModel);
    }

    void panelFramePulsesAndRepaintsOnlyItself()
    {
        QVAppState *app = QVAppState::instance();
        VersionSyncStateStruct sync;
        sync.setSystemName(QStringLiteral("Still"));
        // An empty list makes the view show all-done at once, so nothing in the panel changes
        // except the frame.
        app->downloadingSyncState = sync; // nothing to fetch: the all-done view stands still
        app->downloadingVersion = version(QStringLiteral("1.0"), QStringLiteral("Still"));
        RailHost host(3);
        auto *panel = host.rail->downloadPanelBox()->findChild<DowloadingDialogWidget *>();
        QVERIFY(panel);
        PulsingRainbowFrame *frame = panel->rainbowFrame();
        QLabel *still = panel->downloadView()->allDoneLabel();
        QTRY_VERIFY(still->isVisible());

        // Counts Paint events on one object and never filters them out.
        struct PaintCounter : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                count += e->type() == QEvent::Paint;
                return false;
            }
        } framePaints, labelPaints;
        // Delivers paints that are already pending before the counters are installed, so only
        // later repaints are counted.
        QCoreApplication::processEvents();
        frame->installEventFilter(&framePaints);
        still->installEventFilter(&labelPaints);
        QTRY_VERIFY(framePaints.count >= 5);
        // At least five repaints of the frame while the all-done label gets none show that the
        // pulse repaints only the frame.
        QCOMPARE(labelPaints.count, 0);

        // The outline fades in over 2 s and out again; the rainbow starts red
        // at the left edge.
        const QPoint edge(1, frame->height() / 2);
        // At 0 ms the outline is faded out, so the left edge does not show red.
        frame->setElapsedMs(0);
        QVERIFY(!uikitNear(frame->grab().toImage().pixelColor(edge), Qt::red));
        frame->setElapsedMs(2000);
        // At 2000 ms the outline is at full opacity and red at the left edge. At 3000 ms the
        // rainbow has slid half way. At 4000 ms it has faded out again.
        QCOMPARE(frame->opacity(), 1.0);
        QVERIFY(uikitNear(frame->grab().toImage().pixelColor(edge), Qt::red));
        frame->setElapsedMs(3000);
        QCOMPARE(frame->slideShift(), 0.5);
        frame->setElapsedMs(4000);
        QCOMPARE(frame->opacity(), 0.0);
    }

    void closeDuringDownloadKeepsItGoing()
    {
        QVAppState *app = QVAppState::instance();
        VersionDownload *download = VersionDownload::instance();
        int opened = 0;
        // Counts every attempt to open the sync dialog. A finished run that has a view would open
        // one.
        setVersionSyncDialogOpenerForTesting([&](const VersionStruct &, QWidget *) { ++opened; });
        app->update([&] { publish(QStringLiteral("Closed"), 3); });
        // Stalling the second file keeps the run Downloading for as long as the test needs.
        m_server->setMode(remotePath("Closed", 1), FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        RailHost host(3);
        // QPointer, so the box's later deletion can be observed.
        QPointer<QWidget> box = host.rail->downloadPanelBox();
        QVERIFY(box);
        QVERIFY(stalled.wait(10000));
        QVERIFY(download->state() == VersionDownload::State::Downloading);

        auto *panel = box->findChild<DowloadingDialogWidget *>();
        // press() on the panel's close button, the same path an operator's click takes.
        panel->findChild<CloseButtonWidgetWidget *>()->button()->press();
        // The rail drops the box at once. The widget itself is deleted later, which is why a QTRY
        // is used for it.
        QVERIFY(!host.rail->downloadPanelBox());
        QTRY_VERIFY(box.isNull());
        // Closing clears the app state's downloading version and its pending files.
        QVERIFY(app->downloadingVersion.version().isEmpty());
        QVERIFY(!app->downloadingSyncState.hasFilesToDownload());
        // The process-wide download itself keeps running.
        QVERIFY(download->state() == VersionDownload::State::Downloading);

        // The run ends without a view; no dialog opens. (The hung transfer
        // is restarted by hand here, the view being gone.)
        QSignalSpy finished(download, &VersionDownload::finished);
        m_server->setMode(remotePath("Closed", 1), FileServer::Mode::Normal);
        // The stalled request never ends on its own. Pausing ends the run, which the first
        // finished signal shows.
        download->pause();
        QVERIFY(finished.wait(5000));
        finished.clear();
        // Resumes with the current folder rule, now that f1 is served normally.
        download->resume(currentFolderRule(), this);
        QVERIFY(finished.wait(10000));
        // The second run reports complete with all three files done, and no dialog was opened for
        // it.
        QVERIFY(finished.first().first().value<DownloadFilesResult>().complete);
        QCOMPARE(download->progress().doneFiles, 3);
        // Lets any queued opener run before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(opened, 0);
    }

    void finishedDownloadOpensSyncDialogOnce()
    {
        QVAppState *app = QVAppState::instance();
        QList<VersionStruct> opened;
        QList<bool> panelGoneWhenOpened;
        RailHost *hostPtr = nullptr;
        // Records each opened version and whether the panel had already left the rail when the
        // opener ran. It also checks that the dialog is opened on the rail's window.
        setVersionSyncDialogOpenerForTesting([&](const VersionStruct &v, QWidget *window) {
            opened << v;
            // hostPtr is set only after the rail is built, so an opener called earlier records
            // false here instead of reading a null host.
            panelGoneWhenOpened << (hostPtr && !hostPtr->rail->downloadPanelBox());
            QCOMPARE(window, &hostPtr->window);
        });
        app->update([&] { publish(QStringLiteral("Done"), 2); });
        // Copied before the run. The app state's copy is cleared once the download finishes.
        const VersionStruct downloading = app->downloadingVersion;
        RailHost host(3);
        hostPtr = &host;
        QPointer<QWidget> box = host.rail->downloadPanelBox();
        QVERIFY(box);
        // Waits up to 10 s for the two 100000-byte files to arrive and the opener to be called.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        QTRY_VERIFY(box.isNull());
        // The panel was already gone when the opener ran, not removed afterwards.
        QCOMPARE(panelGoneWhenOpened, QList<bool>{true});
        QCOMPARE(opened.first().version(), downloading.version());
        QCOMPARE(opened.first().systemName(), QStringLiteral("Done"));
        // A copy: absent texts as "", the flag as false.
        QVERIFY(opened.first().hasIsSynchronized());
        QVERIFY(!opened.first().isSynchronized());
        QVERIFY(opened.first().hasChangelog());
        // The rail's download model keeps the finished version after the app state has cleared its
        // own.
        QCOMPARE(host.rail->model()->dowloadingDialogModel->finishedVersion->version(), downloading.version());
        QVERIFY(app->downloadingVersion.version().isEmpty());
        // Both files landed under the downloads folder in a subfolder named after the system, at
        // full size.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QFile(QDir(m_root->path()).filePath(QStringLiteral("Done/f%1.bin").arg(i))).size(), 100000);
        // A second open would be queued by the same finish, before this.
        runQueuedCalls();
        QCOMPARE(opened.size(), 1);
    }

    // The operator has another version's dialog open when a download ends:
    // that dialog stays under the pointer; the finished one waits for it.
    void finishedDownloadWaitsForTheOpenDialog()
    {
        QVAppState *app = QVAppState::instance();
        // A downloaded-version record for Beta with one file still missing. With it, Beta's dialog
        // shows its Download button, which the wait below checks.
        VersionSyncStateStruct betaState;
        betaState.setSystemName(QStringLiteral("Beta"));
        betaState.setFilesCount(5);
        FileManifestStruct missing;
        missing.setRelativePath(QStringLiteral("b.bin"));
        betaState.setFilesToDownload({missing});
        app->downloadedVersions = {betaState};
        app->update([&] { publish(QStringLiteral("Done"), 2); });
        const VersionStruct downloading = app->downloadingVersion;
        RailHost host(3);
        auto *beta = new GetUpdatesDialogWidget(version(QStringLiteral("beta"), QStringLiteral("Beta")));
        DialogOptions options;
        options.size = QSize(375, 255);
        // Opens Beta's dialog in the rail's window before the download ends.
        DialogHost *open = DialogHost::show(&host.window, beta, options);
        QTRY_VERIFY(beta->downloadButton()->isVisibleTo(beta));

        // The dialogs themselves, as the real opener shows them.
        const auto shownVersions = [&] {
            QStringList shown;
            for (DialogHost *dialog : DialogHost::openHosts(&host.window))
                if (auto *sync = qobject_cast<GetUpdatesDialogWidget *>(dialog->content()))
                    shown << sync->version().version();
            return shown;
        };
        QPointer<QWidget> box = host.rail->downloadPanelBox();
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 10000); // the download has finished
        runQueuedCalls(); // the finish's opening is queued
        // After the finish has run, the only open host is still Beta's, and it still offers
        // Download.
        QCOMPARE(DialogHost::openHosts(&host.window), QList<DialogHost *>{open});
        QCOMPARE(shownVersions(), QStringList{QStringLiteral("beta")});
        QVERIFY(beta->downloadButton()->isVisibleTo(beta));

        // Closing Beta's dialog lets the waiting one open: exactly one host, showing the finished
        // version.
        open->closeDialog();
        QTRY_COMPARE(shownVersions(), QStringList{downloading.version()});
        QCOMPARE(DialogHost::openHosts(&host.window).size(), 1);
    }

    void newPageFollowsSameDownload()
    {
        // A change of page: the new page's rail is built before the old one
        // goes away; the completion still reaches the panel then shown.
        QVAppState *app = QVAppState::instance();
        VersionDownload *download = VersionDownload::instance();
        int opened = 0;
        setVersionSyncDialogOpenerForTesting([&](const VersionStruct &, QWidget *) { ++opened; });
        app->update([&] { publish(QStringLiteral("Pages"), 3); });
        m_server->setMode(remotePath("Pages", 1), FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        // Heap-allocated so the old page can be deleted while the new one lives on.
        auto *oldPage = new RailHost(3);
        QVERIFY(stalled.wait(10000));
        // The count for f0 before the second rail exists. It must not grow.
        const int requestsBefore = m_server->requestCount(remotePath("Pages", 0));

        // The new page's rail is built while the old one still exists, as on a page change.
        RailHost newPage(1);
        auto *view = newPage.rail->downloadPanelBox()->findChild<DownloadingFilesWidget *>();
        // The new view joins the hung run and shows its progress.
        QTRY_VERIFY(view->currentView() == DownloadingFilesWidget::View::Progress);
        delete oldPage;
        QVERIFY(download->state() == VersionDownload::State::Downloading);
        // The same count means the new rail did not restart the run.
        QCOMPARE(m_server->requestCount(remotePath("Pages", 0)), requestsBefore); // not restarted

        // Pause and Retry from the new panel finish the download.
        view->pauseButton()->press();
        // Pausing shows the paused view at once. Retry then refetches with f1 served normally, and
        // the completion opens the dialog once.
        QVERIFY(view->currentView() == DownloadingFilesWidget::View::Paused);
        m_server->setMode(remotePath("Pages", 1), FileServer::Mode::Normal);
        view->retryButton()->press();
        QTRY_COMPARE_WITH_TIMEOUT(opened, 1, 10000);
    }

    // --- the progress view on its own -------------------------------------

    void progressViewRunningPausedRetriedComplete()
    {
        QWidget host;
        QList<bool> completions;
        QSignalSpy stalled(m_server, &FileServer::stalled);
        DownloadingFilesWidget *view = viewOverHungDownload(host, QStringLiteral("Run"), &completions, false);

        // Running: the second file hangs halfway.
        QVERIFY(stalled.wait(10000));
        QVERIFY(view->currentView() == DownloadingFilesWidget::View::Progress);
        // A hung transfer publishes nothing more; the next rebuild reads the
        // download as it stands.
        view->refresh();
        // The ring follows the current file's share as the download publishes it.
        const double fileShare = VersionDownload::instance()->progress().currentFileShare;
        // For example, a share of 0.5 gives a ring at 0.5 and the text "50%".
        QCOMPARE(view->ringValue(), fileShare);
        QCOMPARE(view->ringPercentText(), QString::number(qRound(fileShare * 100)) + QLatin1Char('%'));
        QCOMPARE(view->filePathLabel()->text(), QStringLiteral("f1.bin"));
        // One of three files is done: 1/3 rounds to 33%, and the bar sits at one third.
        QCOMPARE(view->countLabel()->text(), QStringLiteral("1/3, 33%"));
        QCOMPARE(view->barValue(), 1.0 / 3);
        QCOMPARE(view->pauseButton()->text(), std::optional<QString>(QStringLiteral("Pause")));

        // Paused: the cancelled run ends (a completion would come with its end).
        QSignalSpy ended(VersionDownload::instance(), &VersionDownload::finished);
        view->pauseButton()->press();
        QVERIFY(view->currentView() == DownloadingFilesWidget::View::Paused);
        QCOMPARE(view->pausedMessageLabel()->text(), QStringLiteral("Not all files"));
        QVERIFY(view->retryButton()->isVisible());
        // Accepts a finish that was emitted during the press or one that arrives within 5 s.
        QVERIFY(ended.count() > 0 || ended.wait(5000));
        // Runs anything the end of the cancelled run queued. A paused run brings no completion.
        runQueuedCalls();
        QVERIFY(completions.isEmpty());

        // Retried: verifies the first file again and fetches the rest.
        m_server->setMode(remotePath("Run", 1), FileServer::Mode::Normal);
        view->retryButton()->press();
        // The only completion is true, and the view then turns to all-done.
        QTRY_COMPARE_WITH_TIMEOUT(completions, QList<bool>{true}, 10000);
        QTRY_VERIFY(view->currentView() == DownloadingFilesWidget::View::AllDone);
        QCOMPARE(view->allDoneLabel()->text(), QStringLiteral("All files are up to date!"));
        // f0 was requested once in the whole case, so the retry did not download it again.
        QCOMPARE(m_server->requestCount(remotePath("Run", 0)), 1);
    }

    // A paced view shows progress on its host's tick: held until then, never
    // lost, while a change of view (paused, done) is shown at once. A new path
    // repaints its label; only one that needs another height lays out again.
    void pacedProgressWaitsForTheTick()
    {
        QWidget host;
        QList<bool> completions;
        QSignalSpy stalled(m_server, &FileServer::stalled);
        DownloadingFilesWidget *view = viewOverHungDownload(host, QStringLiteral("Paced"), &completions, true);

        QVERIFY(stalled.wait(10000));
        // The download already counts f0 as done.
        QTRY_COMPARE(VersionDownload::instance()->progress().doneFiles, 1);
        QVERIFY(view->currentView() == DownloadingFilesWidget::View::Progress);
        // The count label still shows what it showed before, because the paced view has not been
        // ticked yet.
        QVERIFY(view->countLabel()->text() != QStringLiteral("1/3, 33%"));
        // Showing the held progress puts out the latest state: nothing was dropped while held.
        view->showHeldProgress();
        QCOMPARE(view->countLabel()->text(), QStringLiteral("1/3, 33%"));
        QCOMPARE(view->filePathLabel()->text(), QStringLiteral("f1.bin"));

        // Counts LayoutRequest events on the progress view without blocking them.
        struct LayoutCounter : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                count += e->type() == QEvent::LayoutRequest;
                return false;
            }
        } layouts;
        QLabel *path = view->filePathLabel();
        // Flushes pending layout requests first, so the counter sees only those caused by the text
        // changes.
        QCoreApplication::sendPostedEvents();
        view->progressView()->installEventFilter(&layouts);
        const int oneLine = path->height();
        // Same-height texts repaint the labels but request no layout.
        path->setText(QStringLiteral("f2.bin"));
        view->countLabel()->setText(QStringLiteral("2/3, 67%"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(layouts.count, 0);
        // A path long enough to wrap needs more height, so the progress view lays out again.
        path->setText(QStringLiteral("Windows Server/Data/levels of the first act/level 01 with a long name.pak"));
        QTRY_VERIFY(layouts.count > 0);
        QTRY_VERIFY(path->height() > oneLine);
        // The label's height ends up equal to its height for its width, so every wrapped line
        // shows.
        QCOMPARE(path->height(), path->heightForWidth(path->width()));

        // Paused and retried to the end without a tick: each view at once.
        view->pauseButton()->press();
        QVERIFY(view->currentView() == DownloadingFilesWidget::View::Paused);
        m_server->setMode(remotePath("Paced", 1), FileServer::Mode::Normal);
        // No tick is given here: the paused and all-done views appear on their own.
        view->retryButton()->press();
        QTRY_COMPARE_WITH_TIMEOUT(completions, QList<bool>{true}, 10000);
        QTRY_VERIFY(view->currentView() == DownloadingFilesWidget::View::AllDone);
    }

    // The panel's view is paced by the rainbow frame's ticks.
    void panelShowsProgressOnTheFrameTick()
    {
        QVAppState *app = QVAppState::instance();
        // Three files of 200000 bytes, with the second one stalled below, as in
        // viewOverHungDownload.
        app->update([&] { publish(QStringLiteral("Ticks"), 3, 200000); });
        m_server->setMode(remotePath("Ticks", 1), FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        RailHost host(3);
        auto *panel = host.rail->downloadPanelBox()->findChild<DowloadingDialogWidget *>();
        QVERIFY(panel);
        // The rail's panel turns pacing on, so the frame's ticks are what move its labels.
        QVERIFY(panel->downloadView()->progressPaced());
        QSignalSpy ticks(panel->rainbowFrame(), &PulsingRainbowFrame::ticked);
        QVERIFY(stalled.wait(10000));
        // The count reaches "1/3, 33%" with no manual tick, and the frame's ticked signal fired
        // meanwhile.
        QTRY_COMPARE(panel->downloadView()->countLabel()->text(), QStringLiteral("1/3, 33%"));
        QCOMPARE(panel->downloadView()->filePathLabel()->text(), QStringLiteral("f1.bin"));
        QVERIFY(ticks.count() > 0);
    }

    void progressViewFailedThenRetried()
    {
        QVAppState *app = QVAppState::instance();
        QWidget host;
        host.resize(297, 320);
        publish(QStringLiteral("Fail"), 3);
        // f1 answers not found, so the run fails after f0.
        m_server->setMode(remotePath("Fail", 1), FileServer::Mode::NotFound);
        int opened = 0;
        setVersionSyncDialogOpenerForTesting([&](const VersionStruct &, QWidget *) { ++opened; });
        // Inside the panel, so the operator's paused message is the panel's own.
        auto model = std::make_shared<DowloadingDialogModel>();
        int pageUpdates = 0;
        QWidget *panelHost = wrapWithModel<DowloadingDialogModel>(
            model, [](QWidget *h) { return new DowloadingDialogWidget(h); }, [&] { ++pageUpdates; }, &host);
        panelHost->resize(host.size());
        host.show();
        auto *panel = panelHost->findChild<DowloadingDialogWidget *>();
        DownloadingFilesWidget *view = panel->downloadView();

        // A failed file makes the view pause by itself, within 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(view->currentView() == DownloadingFilesWidget::View::Paused, 10000);
        // The panel shows its own paused text, not the one makeView's caller would pass.
        QCOMPARE(view->pausedMessageLabel()->text(),
                 QStringLiteral("Not all files have been downloaded.. Please, retry."));
        QCOMPARE(view->retryButton()->text(), std::optional<QString>(QStringLiteral("Retry")));
        // The panel's texts follow the language.
        QVLanguageController::instance()->setLocale(QStringLiteral("ru"));
        QCOMPARE(view->pausedMessageLabel()->text(),
                 QStringLiteral("Не все файлы были загружены. Пожалуйста, повторите попытку."));
        QCOMPARE(view->retryButton()->text(), std::optional<QString>(QStringLiteral("Возобновить")));
        QVLanguageController::instance()->setLocale(QStringLiteral("en"));
        // Only f0 was done before the failure.
        QCOMPARE(VersionDownload::instance()->progress().doneFiles, 1);
        // A failed run neither triggers a page update nor clears the downloading version.
        QCOMPARE(pageUpdates, 0);
        QVERIFY(!app->downloadingVersion.version().isEmpty());

        m_server->setMode(remotePath("Fail", 1), FileServer::Mode::Normal);
        view->retryButton()->press();
        // The successful retry opens the dialog once, triggers one page update, and clears the
        // downloading version.
        QTRY_COMPARE_WITH_TIMEOUT(opened, 1, 10000);
        QCOMPARE(pageUpdates, 1);
        QVERIFY(app->downloadingVersion.version().isEmpty());
    }

    void progressViewEmptyListIsAllDone()
    {
        QVAppState *app = QVAppState::instance();
        VersionSyncStateStruct sync;
        // The check time makes this empty list distinct from earlier ones.
        sync.setLastCheckTime(QDateTime::fromMSecsSinceEpoch(1600000000000LL));
        app->downloadingSyncState = sync;
        app->downloadingVersion = version("0.1", "Empty");
        int completions = 0;
        QWidget host;
        DownloadingFilesWidget *view = makeView(&host, [&](bool) { ++completions; });
        host.show();
        // Waits until the download follows this view's system.
        QTRY_COMPARE(VersionDownload::instance()->systemName(), QStringLiteral("Empty"));
        // An empty list is all-done at once, without calling the completion callback and without
        // any request to the server, even after queued calls have run.
        QVERIFY(view->currentView() == DownloadingFilesWidget::View::AllDone);
        runQueuedCalls();
        QCOMPARE(completions, 0);
        QVERIFY(m_server->requestedPaths().isEmpty());
    }

    // --- the System ID panel -----------------------------------------------

    void systemIdShownAndCopied()
    {
        const QString id = QStringLiteral("4C4C4544-0042-3510-8052-B4C04F4E3732");
        // With the identifier file present, its text is what the panel shows, unchanged.
        QVERIFY(storeIdentifier(id));

        QList<QPair<QString, QString>> alerts;
        bool dialogOpenAtAlert = true;
        QDialog dialog;
        // Records each alert's title and text, and whether the dialog was still showing when the
        // alert came.
        setPlatformAlertResponder([&](PlatformAlertKind, const QString &title, const QString &text) {
            alerts << qMakePair(title, text);
            dialogOpenAtAlert = dialog.isVisible();
            return PlatformAlertAnswer::Ok;
        });
        dialog.resize(375, 200);
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new SystemIDWidgetWidget(&dialog);
        layout->addWidget(panel);
        dialog.show();

        // Loading: spinner, Copy disabled, no identifier text.
        QVERIFY(panel->model()->isLoading);
        QVERIFY(panel->spinner()->isVisible());
        QVERIFY(!panel->copyButton()->isButtonEnabled());
        QVERIFY(!panel->identifierText()->isVisible());
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("Identifier (UUID)"));

        QTRY_VERIFY(!panel->model()->isLoading);
        QCOMPARE(panel->identifierText()->text(), id);
        // The model holds the same text as its stable ID result.
        QCOMPARE(panel->model()->stableDeviceIdResult, std::optional<QString>(id));
        QVERIFY(!panel->spinner()->isVisible());
        QVERIFY(panel->copyButton()->isButtonEnabled());
        QCOMPARE(panel->copyButton()->text(), std::optional<QString>(QStringLiteral("Copy")));

        QApplication::clipboard()->clear();
        // Copy puts the identifier on the clipboard and closes the dialog before the one "Copied"
        // alert appears.
        panel->copyButton()->press();
        QCOMPARE(QApplication::clipboard()->text(), id);
        QVERIFY(!dialog.isVisible());
        QTRY_COMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first(), qMakePair(QStringLiteral("Copied"), QStringLiteral("Code copied to clipboard!")));
        QVERIFY(!dialogOpenAtAlert);
    }

    void systemIdNoneAndClose()
    {
        // Without the file and with hardware that answers nothing usable, the panel shows "none".
        QFile::remove(stable_device_id::persistedIdFile());
        NoIdentity none;
        // The stack object is unhooked again at the end, before it goes out of scope.
        stable_device_id::setHardwareIdentity(&none);
        int alerts = 0;
        setPlatformAlertResponder([&](PlatformAlertKind, const QString &, const QString &) {
            ++alerts;
            return PlatformAlertAnswer::Ok;
        });
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *panel = new SystemIDWidgetWidget(&dialog);
        layout->addWidget(panel);
        dialog.show();
        QTRY_VERIFY(!panel->model()->isLoading);
        QCOMPARE(panel->identifierText()->text(), QStringLiteral("none"));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // Copying "none" does nothing: the dialog stays open, no alert appears, and the clipboard
        // keeps its earlier text.
        panel->copyButton()->press();
        QCoreApplication::processEvents();
        QVERIFY(dialog.isVisible());
        QCOMPARE(alerts, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

        // The close button closes the dialog.
        panel->findChild<CloseButtonWidgetWidget *>()->button()->press();
        QVERIFY(!dialog.isVisible());
        stable_device_id::setHardwareIdentity(nullptr);
    }

    void systemIdLateAnswerAfterClose()
    {
        // A panel gone before its read finishes leaves nothing behind: the
        // late answer reaches neither the panel nor the model it was lent.
        QFile::remove(stable_device_id::persistedIdFile());
        SlowIdentity slow;
        stable_device_id::setHardwareIdentity(&slow);
        // Captures only console lines that contain getStableDeviceID. The captured list is emptied
        // so earlier lines do not count.
        testsupport::startCapturingConsole(
            [](const QString &line) { return line.contains(QLatin1String("getStableDeviceID")); });
        testsupport::capturedLines().clear();

        auto model = std::make_shared<SystemIDWidgetModel>();
        auto *page = new QWidget;
        // The panel gets the lent model. The page owns the host, so deleting the page deletes the
        // panel.
        QWidget *host = wrapWithModel<SystemIDWidgetModel>(
            model, [](QWidget *h) { return new SystemIDWidgetWidget(h); }, [] {}, page);
        QVERIFY(host);
        page->show();
        // The hardware read has begun and is blocked.
        QTRY_VERIFY(slow.started.load());
        // Deletes the panel while its read is still blocked, then lets the read finish.
        delete page;
        slow.release.store(true);
        // The answer has come back to the UI thread once its log lines are out.
        QTRY_VERIFY(!testsupport::capturedLines().isEmpty());
        // Delivers anything the answer queued before the model is checked.
        QCoreApplication::processEvents();
        testsupport::stopCapturingConsole();
        stable_device_id::setHardwareIdentity(nullptr);
        // The model is left exactly as before the answer: still loading, with no ID and no result.
        QVERIFY(model->isLoading);
        QVERIFY(!model->deviceId);
        QVERIFY(!model->stableDeviceIdResult);
    }

    void systemIdLongIdentifierWraps()
    {
        // Product UUID, baseboard and disk serials, as a Windows PC gives them.
        const QString id = QStringLiteral("4C4C4544-0042-3510-8052-B4C04F4E3732:/7B3QX12/CNCMK0097Q0A2Y/:WD-WCC4N7KX5L2V");
        QVERIFY(storeIdentifier(id));
        QWidget box;
        box.resize(375, 200);
        auto *layout = new QVBoxLayout(&box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new SystemIDWidgetWidget(&box);
        layout->addWidget(panel);
        box.show();
        QTRY_VERIFY(!panel->model()->isLoading);
        AutoSizeText *text = panel->identifierText();
        QCOMPARE(text->displayedText(), id);
        // The long identifier is fitted at 10 pixels and wraps onto at least two lines.
        QCOMPARE(text->fittedPixelSize(), 10);
        QVERIFY(text->displayedLineCount() >= 2);
        // Line spacing is scaled from the font's pixel size to 10. For example, 2 lines at spacing
        // 24 with a 20-pixel font give 24. qMax keeps the divisor at 1 when the pixel size is 0 or
        // −1.
        QVERIFY(text->displayedLineCount() * QFontMetrics(text->textFont()).lineSpacing() * 10
                    / qMax(1, text->textFont().pixelSize())
                <= text->height() + 2);
        // Centred across the panel.
        const QRect r = text->geometry();
        // The text's centre lies within 1 pixel of the panel's horizontal centre.
        QVERIFY(qAbs(r.center().x() - panel->width() / 2) <= 1);
    }
};

// Creates the application object and runs every private slot as a test case, with init and cleanup
// around each one.
QTEST_MAIN(TestSideNav)
#include "test_side_nav.moc"
