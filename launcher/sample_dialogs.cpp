/*
 * Maps dialog names to functions that open each dialog over a given page with sample content,
 * built once on first use.
 */
#include "launcher/sample_dialogs.h"

#include "launcher/actions/show_system_id.h"
#include "launcher/dialogs/change_log_dialog/show_change_log_dialog.h"
#include "launcher/dialogs/game_info_dialog/show_game_info_dialog.h"

namespace {
QString sampleChangeLog()
{
    // Russian and Chinese text, Markdown headings, a list, a quote and a tag-like line that the
    // text says stays text, so one opening shows how the dialog renders each.
    return QStringLiteral("## Новое / 新功能\n\n- Arena «Северный порт» with 8 players\n- 新的比赛模式\n"
                          "- Faster loading of the admin client\n\n### Fixed\n\n"
                          "- A headset that lost Wi-Fi rejoins the match\n- <img src=file:///etc/passwd> stays text\n\n"
                          "> Update every headset before the first session.\n");
}

GameMetadataStruct sampleGame()
{
    // Only the title is set; every other field keeps the struct's defaults.
    GameMetadataStruct game;
    game.setTitle(QStringLiteral("Северный порт · 北港"));
    return game; // no trailer address: the dialog shows no player
}
} // namespace

// One line per dialog; keep the names those of the dialogs' classes without
// "Widget".
const QMap<QString, SampleDialogOpener> &sampleDialogs()
{
    // A QMap keeps the names sorted, so a walk over it goes alphabetically and not in the order
    // written here.
    static const QMap<QString, SampleDialogOpener> openers = {
        {QStringLiteral("SystemID"), [](QWidget *page) { showSystemID(page); }},
        {QStringLiteral("ChangeLogDialog"), [](QWidget *page) { showChangeLogDialog(page, QStringLiteral("2.4.1"), sampleChangeLog()); }},
        {QStringLiteral("GameInfoDialog"), [](QWidget *page) { showGameInfoDialog(page, sampleGame()); }},
    };
    return openers;
}
