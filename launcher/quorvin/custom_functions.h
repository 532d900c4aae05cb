#pragma once
// The launcher's own pure functions: ISO date parsing, the versions badge
// test, the game server's configuration text, byte counts and version copies.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class VersionStruct;

// The date-time of an ISO 8601 text (a date, optionally a time with fractions
// and Z or an offset); none when the text does not parse. With a zone the
// result is in UTC, without one it is local time.
std::optional<QDateTime> getDateTime(const QString &text);

// False for no versions; otherwise whether every version's systemName is in
// viewedVersions.
bool isVersionsViewed(const QList<VersionStruct> &versions, const QStringList &viewedVersions);

// The text of the game server's "HolvaneGames.conf".
QString holvaneGamesConfig(const QString &address);

// "0b" below 1; else the count in b, Kb, Mb, Gb, Tb or Pb with no decimal when
// whole and one decimal otherwise ("1 Kb", "1.5 Kb", "1024 Pb").
QString formatBytes(qint64 bytes);

// A copy of the seven fields; absent texts become "" and isSynchronized false.
VersionStruct getVersionCopy(const VersionStruct &version);
