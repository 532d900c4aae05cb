/*
 * Moves the app to another game zone, finds the PC's zone records, and words the question asked
 * before a zone change. changeGameZone changes QVAppState and then calls update. Both lookups scan
 * QVAppState::devices in order and return a copy of the first match.
 */
#include "launcher/actions/change_game_zone.h"

#include "launcher/app_state.h"
#include "launcher/quorvin/localizations.h"

void changeGameZone(const QString &zoneCode, const DeviceStruct &device)
{
    QVAppState *state = QVAppState::instance();
    // Both flags are set so that reloadData fetches games and versions again for the new zone.
    state->isGamesReloadRequired = true;
    state->isVersionsReloadRequired = true;
    // The old zone's version must not be started in the new one.
    state->setCurrentGameVersion(VersionStruct());
    state->setGameZoneCode(zoneCode);
    state->setDevice(device);
    state->update([] {});
}

std::optional<DeviceStruct> zoneRecordWithCode(const QString &zoneCode)
{
    for (const DeviceStruct &record : QVAppState::instance()->devices)
        if (record.gameZoneCode() == zoneCode)
            return record;
    return std::nullopt;
}

std::optional<DeviceStruct> firstZoneRecordWithCode()
{
    for (const DeviceStruct &record : QVAppState::instance()->devices)
        if (!record.gameZoneCode().isEmpty())
            return record;
    return std::nullopt;
}

QString zoneChangeTitle(const QVLocalizations &loc, ZoneChangeAsker asker)
{
    // Only the German title differs between the two screens; every other language uses the same
    // text.
    const bool settings = asker == ZoneChangeAsker::SettingsPage;
    return loc.getVariableText(
        {{"en", QStringLiteral("Changing Game Zone")},
         {"ru", QStringLiteral("Смена игровой зоны")},
         {"es", QStringLiteral("Cambio de zona de juego")},
         {"de", settings ? QStringLiteral("Spielzone ändern") : QStringLiteral("Änderung des Spielbereichs")},
         {"zh_Hans", QStringLiteral("正在更改游戏区域")},
         {"pt", QStringLiteral("Alterando a zona de jogo")}});
}

QString zoneChangeText(const QVLocalizations &loc, ZoneChangeAsker asker)
{
    // Only the Chinese text differs: the settings page opens the bracket with a full-width
    // character, while the dialogue uses ASCII brackets on both sides.
    const bool settings = asker == ZoneChangeAsker::SettingsPage;
    return loc.getVariableText({
        {"en",
         QStringLiteral("Do you really want to set a different game zone code? (This will affect game availability)")},
        {"ru", QStringLiteral(
                   "Вы действительно хотите установить другой код игровой зоны (это повлияет на доступность игр)?")},
        {"es", QStringLiteral("¿Realmente deseas configurar un código de zona de juego diferente? (Esto afectará la "
                              "disponibilidad de juegos)")},
        {"de", QStringLiteral("Möchten Sie wirklich einen anderen Spielzonencode festlegen? (Dies wirkt sich auf die "
                              "Spielverfügbarkeit aus.)")},
        {"zh_Hans", settings ? QStringLiteral("您确定要设置不同的游戏区域代码吗？（这将影响游戏可用性)")
                             : QStringLiteral("您确定要设置不同的游戏区域代码吗？(这将影响游戏可用性)")},
        {"pt", QStringLiteral("Você realmente deseja definir um código de zona de jogo diferente? (Isso afetará a "
                              "disponibilidade dos jogos)")},
    });
}
