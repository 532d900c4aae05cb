#pragma once
// The self-updater's feed: an RSS appcast whose items carry a version and an
// enclosure (the installer's URL, size and Ed25519 signature), and the order
// of version texts.
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

struct AppcastItem
{
    QString title;
    QString version;       // the item's sparkle:version (or short version)
    QString displayVersion;
    QUrl url;              // the enclosure
    qint64 length = 0;
    QString edSignature;   // base64 Ed25519 signature of the enclosure's bytes
};

struct Appcast
{
    QList<AppcastItem> items;
    // The item with the highest version, none when there is no item.
    std::optional<AppcastItem> newest() const;
};

// No appcast (and the reason in *error) for a document that is not RSS or has
// no item with both a version and an http(s) enclosure URL; items whose
// enclosure is another kind of address are left out.
std::optional<Appcast> parseAppcast(const QByteArray &xml, QString *error = nullptr);

// <0, 0, >0 as a is older than, equal to or newer than b. Numbers compare as
// numbers ("1.10" > "1.9"), missing parts as 0 ("1.0" == "1.0.0"); a build
// number after "+" is ignored.
int compareVersions(const QString &a, const QString &b);
