#pragma once
// Questions the games page asks about this PC: is the game server running, and
// how many network adapters are up.
#include <QString>
#include <functional>

class QObject;

// The game server's program name.
inline const QString kGameServerImageName = QStringLiteral("HolvaneGamesServer.exe");

struct GameServerCheckResult
{
    bool isRunning = false;
    // Set when the process list could not be read; isRunning is then false
    // and means nothing.
    QString error;
};

// Whether a process named exactly kGameServerImageName runs (case-sensitive).
void checkGameServerRun(QObject *context, std::function<void(GameServerCheckResult)> done);

// The number of adapters that are up; 0 on any failure, which is logged.
void getNetworkAdaptersCount(QObject *context, std::function<void(int count)> done);
