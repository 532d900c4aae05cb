#pragma once
// Reads a hardware value the Windows way: "pwsh", then "powershell", each with
// a CIM query, then "wmic". Each tool runs directly (no command interpreter)
// with a time limit, so a missing or hanging tool only costs its turn.
#include "launcher/custom_code/platform/identity_log.h"

#include <QString>

namespace shell_hardware_query {

struct Query
{
    QString command;   // the PowerShell command
    QString alias;     // the WMIC alias, blanks between its words
    QString property;  // the WMIC property
};

Query uuidQuery();
Query baseboardQuery();
Query diskDriveQuery();

// The first meaningful output line of the shells, else WMIC's value, else "".
QString getSerialWithFallback(const Query &query, const IdentityLog &log);
// WMIC's "Property=value" answer; "" when missing or not meaningful.
QString runWmic(const QString &alias, const QString &property, QString *error);

// Removes byte-order marks and NULs, turns no-break spaces into blanks.
QString cleanOutput(QString text);
// Not empty, not a firmware placeholder, not only "-", "=", "." and "_".
bool isMeaningfulLine(const QString &line);

// Every child process ends after this long (10 s unless a test changes it).
constexpr int defaultTimeLimitMs = 10000;
void setTimeLimit(int ms);
int timeLimit();

} // namespace shell_hardware_query

// The three values through the shell chain (the Windows side of the identity).
class ShellHardwareValues
{
public:
    static QString productUuid(const IdentityLog &log);
    static QString baseboardSerial(const IdentityLog &log);
    static QString diskSerial(const IdentityLog &log);
};
