#pragma once
// The day log: one plain-text file per local calendar day in "logs" under the
// working directory, written only through logMessage. clearLogs runs once at
// start-up and deletes the day files older than the retention period.
#include <QDateTime>
#include <QString>
#include <functional>

// Prints the text to the console and appends "[HH:mm:ss] text\n" to today's
// file. Never fails for the caller; a retention of 0 switches file logging off.
void logMessage(const QString &text);

// Deletes the day files that are at least the retention (at least 1) calendar
// days old, judged by the date in their names. Never fails for the caller.
void clearLogs();

// The folder the day files go to ("<working directory>/logs").
QString logFolderPath();

namespace file_logging {
// Test seams: the clock and the retention source (the app state by default).
// An empty function restores the default.
void setClock(std::function<QDateTime()> clock);
void setRetentionProvider(std::function<qint64()> provider);
}
