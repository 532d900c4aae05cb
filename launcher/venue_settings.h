#pragma once
// The venue's own addresses and choices that are neither in the program nor in
// the shipped environment file: "venue.json" in the launcher's per-user config
// folder, beside device_agent.json. A missing file is created with every known
// key empty, so the venue finds what it can set; unset keys read as "".
// Only a regular file of at most 1 MiB is read; one that cannot be read is
// never written over. A value of the wrong type reads as unset, with a console
// line naming the key and what is used instead.
#include <QString>
#include <QStringList>
#include <optional>

namespace VenueSettings {

// Starting page.
inline constexpr char kStartingPageVideoUrl[] = "startingPageVideoUrl";
inline constexpr char kDefaultLocationImageUrl[] = "defaultLocationImageUrl";
// Support contacts: the bot for the Russian locale and the one for every other.
inline constexpr char kTelegramBotRu[] = "telegramBotRu";
inline constexpr char kTelegramBotInternational[] = "telegramBotInternational";
// Knowledge base: start of share links, the document service's page prefix,
// the support line's WhatsApp chat of its error dialog.
inline constexpr char kKnowledgePartnerAddress[] = "knowledgePartnerAddress";
inline constexpr char kKnowledgeDocumentPrefix[] = "knowledgeDocumentPrefix";
inline constexpr char kSupportWhatsAppChat[] = "supportWhatsAppChat";
// Credits: the portrait pictures (":/..." shipped assets or http(s) addresses);
// unset shows the shipped avatars, an empty list none.
inline constexpr char kCreditsPortraits[] = "creditsPortraits";

QString filePath();
// The text of `key`; "" when unset or not a text.
QString value(const char *key);
// The list of `key` (a JSON array of texts); empty when unset.
QStringList list(const char *key);
// The list of `key` when it is set as a JSON array, else none.
std::optional<QStringList> listIfSet(const char *key);
// Reads the file again (it is read once per process otherwise).
void reload();
// Stores `value` under `key` and writes the file whole; false with the reason.
bool setValue(const char *key, const QString &value, QString *error = nullptr);

} // namespace VenueSettings
