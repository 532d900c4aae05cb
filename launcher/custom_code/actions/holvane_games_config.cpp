/*
 * Keeps the server-address config file in step with the chosen server: when there is an address it
 * is written to two places, and when there is none it is deleted from both. Writes and deletes
 * only log their failures, so the caller always goes on.
 */
#include "launcher/custom_code/actions/holvane_games_config.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/quorvin/custom_functions.h"
#include "qv_commons/whole_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void createConfigFile(const QString &path, const QString &text)
{
    QString error;
    // The text is stored as UTF-8 and replaces the whole file.
    if (!writeWholeFile(path, text.toUtf8(), &error)) {
        logMessage(QStringLiteral("Error creating config file at ") + path + QStringLiteral(": ") + error);
        return;
    }
    qInfo().noquote() << "Created config file at: " + path;
}

void safeDeleteFile(const QString &path)
{
    QFile file(path);
    // A file that is already missing counts as done; only a failed remove of an existing file is
    // logged.
    if (file.exists() && !file.remove())
        logMessage(QStringLiteral("Error trying to delete file at ") + path + QStringLiteral(": ")
                   + file.errorString());
}

} // namespace

QString gameServerAddress(const GameServerStruct &server)
{
    if (server.serverIp().isEmpty())
        return {};
    return server.serverIp() + QLatin1Char(':') + QString::number(server.serverPort());
}

void checkHolvaneGamesConfig(const QString &folder, const QString &serverAddress)
{
    qInfo().noquote() << "checkHolvaneGamesConfig: Start";
    const QString first = QDir(folder).filePath(QLatin1String(kHolvaneGamesConfigFileName));
    QString second;
    // The second copy lives under LOCALAPPDATA. When that variable is unset, only the copy in
    // folder is written or deleted.
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    if (localAppData.isEmpty())
        qInfo().noquote() << "LOCALAPPDATA is not set. Skipping LocalAppData path setup.";
    else
        second = QDir(localAppData).filePath(QStringLiteral("HolvaneGames/Saved/PersistentDownloadDir/HolvaneGames.conf"));

    if (!serverAddress.isEmpty()) {
        qInfo().noquote() << "checkHolvaneGamesConfig: Creating configs for demo server";
        const QString text = holvaneGamesConfig(serverAddress);
        createConfigFile(first, text);
        if (!second.isEmpty())
            createConfigFile(second, text);
    } else {
        qInfo().noquote() << "checkHolvaneGamesConfig: Cleaning up configs (not a demo server)";
        if (!second.isEmpty())
            safeDeleteFile(second);
        safeDeleteFile(first);
    }
    qInfo().noquote() << "checkHolvaneGamesConfig: Finished";
}
