#pragma once
// The library's small custom code: its console log (it writes no log file),
// its date reader, and the document id inside a document-service link.
#include <QDateTime>
#include <QString>
#include <optional>

namespace knowledge_base_oijrvm {

// Prints the text to the console.
void logMessage(const QString &text);
// An ISO 8601 date or date-time; none (and a console line) when it does not parse.
std::optional<QDateTime> getDateTime(const QString &text);
// The first run of 32 hex digits followed by the end, "/", "?" or "#".
std::optional<QString> getNotionPageID(const QString &url);

} // namespace knowledge_base_oijrvm
