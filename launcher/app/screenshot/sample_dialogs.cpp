/*
 * Maps each sample name to an opener that, given the page host, either shows one dialog with
 * made-up data or rewrites one page through the QVAppState singleton. Most openers call a dialog's
 * own show function with literal data built by the helpers in the anonymous namespace. The two
 * page samples instead assign fields of the app state directly and then call its update, so the
 * page built from that state is filled. The version-sync sample also appends a held sync state to
 * the app state before its dialog opens. The table is built on the first call and then returned by
 * reference.
 */
#include "launcher/app/screenshot/sample_dialogs.h"

#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/widgets/kb_error_dialog/kb_error_dialog_widget.h"
#include "launcher/actions/show_system_id.h"
#include "launcher/app_state.h"
#include "launcher/dialogs/change_log_dialog/show_change_log_dialog.h"
#include "launcher/dialogs/game_info_dialog/show_game_info_dialog.h"
#include "launcher/dialogs/information_dialogue/show_information_dialogue.h"
#include "launcher/dialogs/launch_dialog/show_launch_dialog.h"
#include "launcher/dialogs/news_widget_view/news_widget_view_widget.h"
#include "launcher/dialogs/titles_dialog/show_titles_dialog.h"
#include "launcher/dialogs/update_software_dialog/show_update_software_dialog.h"
#include "launcher/dialogs/version_sync_dialog/show_version_sync_dialog.h"
#include "launcher/pages/games_page/games_page_widget.h"
#include "launcher/pages/versions_page/versions_page_model.h"
#include "launcher/pages/versions_page/versions_page_widget.h"
#include "launcher/app/screenshot/sample_screens.h"
#include "launcher/app/screenshot/sample_state.h"
#include "launcher/walkthroughs/walkthrough_controller.h"
#include "qv_commons/whole_file.h"

#include <QTemporaryDir>
#include <QTimer>

namespace {
QString sampleChangeLog()
{
    // The markdown mixes Cyrillic, Chinese and Latin text with two heading levels, lists, a quote
    // and an img tag, so one sample covers each of these in the dialog's rendering.
    return QStringLiteral("## Новое / 新功能\n\n- Arena «Северный порт» with 8 players\n- 新的比赛模式\n"
                          "- Faster loading of the admin client\n\n### Fixed\n\n"
                          "- A headset that lost Wi-Fi rejoins the match\n- <img src=file:///etc/passwd> stays text\n\n"
                          "> Update every headset before the first session.\n");
}

// Longer than the dialog, so its body scrolls.
QString sampleLongChangeLog()
{
    // Appends 30 numbered lines after the short log; for i = 3 the line reads "Исправление 3 · 修复
    // 3 · Fix 3".
    QString text = sampleChangeLog() + QStringLiteral("\n### Ещё · 更多 · More\n\n");
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("- Исправление %1 · 修复 %1 · Fix %1\n").arg(i);
    return text;
}

GameMetadataStruct sampleGame()
{
    // Only the title is set; every other field keeps the struct's default.
    GameMetadataStruct game;
    game.setTitle(QStringLiteral("Северный порт · 北港"));
    return game; // no trailer address: the dialog shows no player
}

// A version whose files were found complete: the dialog shows its held result.
void openSampleVersionSync(QWidget *page)
{
    // Only version, system name and release date are set; the manifest address stays at its
    // default.
    VersionStruct version;
    version.setVersion(QStringLiteral("2.4.1"));
    version.setSystemName(QStringLiteral("HolvaneArena_2_4_1"));
    version.setReleaseDate(QStringLiteral("2026-11-20T10:00:00Z"));
    // The held state copies the version's system name and the current device's zone code, the two
    // values the sample ties to the version shown.
    VersionSyncStateStruct held;
    held.setSystemName(version.systemName());
    held.setGameZoneCode(QVAppState::instance()->device().gameZoneCode());
    held.setFilesCount(1287);
    // Q_INT64_C keeps the product 64-bit: 14 × 1024³ is 15032385536, past a 32-bit int; adding 300
    // MiB gives 15346958336 bytes.
    held.setTotalCapacity(Q_INT64_C(14) * 1024 * 1024 * 1024 + Q_INT64_C(300) * 1024 * 1024);
    held.setIsSynchronized(true);
    // Appended before the dialog opens; each call of this opener adds one more entry to the list.
    QVAppState::instance()->downloadedVersions.append(held);
    // Opened over the page's top-level window rather than the page itself, at 375 by 262.
    showVersionSyncDialog(version, page->window(), {QSize(375, 262), false});
}

// A version whose manifest cannot be fetched (nothing listens on that port):
// the dialog shows its failure line.
void openSampleFailedVersionSync(QWidget *page)
{
    VersionStruct version;
    version.setVersion(QStringLiteral("2.5.0-beta"));
    version.setSystemName(QStringLiteral("HolvaneArena_2_5_0"));
    version.setGeneralManifestUrl(QStringLiteral("http://127.0.0.1:9/manifests/HolvaneArena_2_5_0/general.json"));
    // Unlike the complete sample, no release date and no held sync state are set here.
    showVersionSyncDialog(version, page->window(), {QSize(375, 262), false});
}

// A start script that prints one line and keeps running, as a server does.
QString sampleServerScript()
{
    // A function-local static, so the folder and the script inside it outlive this call; every
    // call rewrites the same Run.bat.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Run.bat"));
    // The echoed line carries Cyrillic, Chinese and an HTML tag, written to the file as UTF-8.
    writeWholeFile(path, QStringLiteral("echo \"Сервер слушает 0.0.0.0:7777 · 服务器已启动 <b>ok</b>\"\nsleep 20\n").toUtf8());
    return path;
}

// Not a dialog: made-up versions and outdated folders for the versions page.
void fillVersionsPage(QWidget *pageHost)
{
    // Builds one version record from literal fields; the date may be empty, as it is for the beta.
    auto version = [](const char *v, const char *name, const char *date, bool synced, const QString &log) {
        VersionStruct s;
        s.setVersion(QString::fromUtf8(v));
        s.setSystemName(QString::fromUtf8(name));
        s.setReleaseDate(QString::fromUtf8(date));
        s.setIsSynchronized(synced);
        s.setChangelog(log);
        return s;
    };
    QVAppState *state = QVAppState::instance();
    // Replaces the whole version list: one synced release between an older unsynced one and a beta
    // with no date.
    state->versions = {
        version("2.4.0", "holvane_arena_240", "2024-04-30", false, QStringLiteral("Новая арена «Порт», 8 игроков.")),
        version("2.4.1", "holvane_arena_241", "2024-05-01", true, sampleChangeLog()),
        version("2.5.0-beta", "holvane_arena_250", "", false, QStringLiteral("测试版：新的比赛模式")),
    };
    // The loading flag is cleared together with the new list.
    state->isDataLoading = false;
    // The page may be missing from the host; then only the app state changes, and the folders, the
    // hover and the walkthrough restart are all skipped.
    VersionsPageWidget *page = pageHost->findChild<VersionsPageWidget *>();
    if (page) {
        // Two folder names that match no version in the list above, and a hover on the first card,
        // named by its system name.
        page->model()->untrackedFolders = {QStringLiteral("holvane_arena_1xx"), QStringLiteral("старая_версия")};
        page->model()->hoveredCardName = QStringLiteral("holvane_arena_240");
    }
    // Called with an empty change, after the fields were already set directly.
    state->update([] {});
    // A walkthrough already on screen starts again, now with a card for step 1.
    if (page && page->model()->versionsFirstStepsController)
        QTimer::singleShot(0, page, [page] {
            if (WalkthroughController *c = page->model()->versionsFirstStepsController)
                c->show(page->window());
        });
}

// Not a dialog: the sample state's games for the games page, put back
// whenever something else replaced the list.
void fillGamesPage(QWidget *pageHost)
{
    QVAppState *state = QVAppState::instance();
    // Returns early when the list already equals the sample's, so a refill happens only after
    // something else replaced it, and repeated signals do nothing.
    auto refill = [state] {
        if (state->games == sampleStateGames())
            return;
        state->games = sampleStateGames();
        state->isDataLoading = false;
        state->update([] {});
    };
    // While the games page shown now lives.
    QWidget *page = pageHost->findChild<GamesPageWidget *>();
    // The connection ends when its context object is destroyed: the games page when one is found,
    // otherwise the host.
    QObject::connect(state, &QVAppState::changed, page ? page : pageHost, refill);
    // Also run once now, for the list the page holds at this moment.
    refill();
}

NewsStruct sampleNews()
{
    // Id 7, with markdown content holding a heading, bold text, a link, a list and an img tag.
    NewsStruct news;
    news.setId(7);
    news.setTitle(QStringLiteral("Новая арена · 新竞技场"));
    news.setContent(QStringLiteral("## Северный порт\n\nThe new arena opens on **Friday**. [Schedule](https://example.com)\n\n"
                                   "- 8 players\n- 新的比赛模式\n\n<img src=file:///etc/passwd> stays text.\n"));
    return news;
}
} // namespace

// One line per dialog; keep the names those of the dialogs' classes without
// "Widget".
const QMap<QString, SampleDialogOpener> &sampleDialogs()
{
    // Built once, on the first call, and kept for the program's run; the driver fails and lists
    // these keys when asked for a name missing here.
    static const QMap<QString, SampleDialogOpener> openers = {
        // Pieces no page hosts yet, over the whole window.
        {QStringLiteral("SideNav"), showSampleSideNav},
        {QStringLiteral("StartBusinessText"), showSampleStartBusinessText},
        {QStringLiteral("SystemID"), [](QWidget *page) { showSystemID(page); }},
        // Over the knowledge base, as its browser shows it, where the page embeds one.
        {QStringLiteral("KBErrorDialog"), [](QWidget *page) {
             // Falls back to the page itself when it embeds no knowledge base browser.
             auto *browser = page->findChild<knowledge_base_oijrvm::KBPageWidgetWidget *>();
             // The message holds an HTML bold tag among Cyrillic and Chinese text.
             knowledge_base_oijrvm::showKBErrorDialog(browser ? static_cast<QWidget *>(browser) : page,
                                                      QStringLiteral("Страница не найдена: <b>id 5</b> · 未找到页面"));
         }},
        {QStringLiteral("ChangeLogDialog"), [](QWidget *page) { showChangeLogDialog(page, QStringLiteral("2.4.1"), sampleLongChangeLog()); }},
        {QStringLiteral("GameInfoDialog"), [](QWidget *page) { showGameInfoDialog(page, sampleGame()); }},
        {QStringLiteral("GetUpdatesDialog"), openSampleVersionSync},
        {QStringLiteral("GetUpdatesDialogFailed"), openSampleFailedVersionSync},
        {QStringLiteral("LaunchDialog"), [](QWidget *page) { showLaunchDialog(page, QStringLiteral("Start Game Server"), sampleServerScript(), QStringLiteral("logDisabled")); }},
        {QStringLiteral("InformationDialogue"), [](QWidget *page) { showInformationDialogue(page); }},
        {QStringLiteral("TitlesDialog"), [](QWidget *page) { showTitlesDialog(page); }},
        {QStringLiteral("NewsWidgetView"), [](QWidget *page) { showNewsWidgetView(page, sampleNews()); }},
        {QStringLiteral("VersionsPageSample"), [](QWidget *page) { fillVersionsPage(page); }},
        {QStringLiteral("GamesPageSample"), fillGamesPage},
        {QStringLiteral("UpdateSoftwareDialog"), [](QWidget *page) { showUpdateSoftwareDialog(page, QStringLiteral("/nonexistent/install.bat")); }},
    };
    return openers;
}
