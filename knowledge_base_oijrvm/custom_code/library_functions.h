#pragma once
// The library's small custom code: its log, its date reader, and the
// document id inside a document-service link.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace knowledge_base_oijrvm {

// Hands the text to the host's log writer (the launcher's day log), else
// prints it to the console.
void logMessage(const QString &text);
// The host's log writer, set once at start-up; an empty one restores the console.
void setLogWriter(std::function<void(const QString &)> writer);
// An ISO 8601 date or date-time; none (and a console line) when it does not parse.
std::optional<QDateTime> getDateTime(const QString &text);
// The first run of 32 hex digits followed by the end, "/", "?" or "#".
std::optional<QString> getNotionPageID(const QString &url);

} // namespace knowledge_base_oijrvm
