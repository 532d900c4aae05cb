#pragma once
// The day log: one plain-text file per local calendar day in "logs" under the
// working directory, written only through logMessage. clearLogs runs once at
// start-up and deletes the day files older than the retention period.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// Prints the text to the console and appends "[HH:mm:ss] text\n" to today's
// file. On both, control characters (line breaks too) and bidi controls are
// escaped ("\n", "\u001b") and a text beyond 4096 characters is cut, its full
// length noted, so no outside text can forge or flood a line. Never fails for
// the caller; a retention of 0 switches file logging off. The folder and the
// files are the user's only.
void logMessage(const QString &text);

struct ApiCallResponse;
// What the log keeps of a backend answer: its status, size and item count
// ("status 200, 10485812 bytes, 3 items"), never the body itself. `items` is
// the count the caller read from it; else a JSON list counts its entries.
QString answerForLog(const ApiCallResponse &answer, std::optional<qsizetype> items = std::nullopt);

// Deletes the day files that are at least the retention (at least 1) calendar
// days old, judged by the date in their names. Never fails for the caller.
void clearLogs();

// The folder the day files go to ("<working directory>/logs").
QString logFolderPath();

namespace file_logging {
// The retention source: start-up hands in the app state's setting; without
// one the retention is 0 (console only). Tests set their own clock and
// retention; an empty function restores the default.
void setClock(std::function<QDateTime()> clock);
void setRetentionProvider(std::function<qint64()> provider);
}
