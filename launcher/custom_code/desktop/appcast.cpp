/*
 * Reads an RSS appcast with a streaming XML reader and orders version texts. parseAppcast gathers
 * the fields of the item being read until its closing tag, then keeps the item only if it has a
 * version and an http(s) enclosure. newest() picks among the kept items with compareVersions, the
 * same order AutoUpdater uses against the running version.
 */
#include "launcher/custom_code/desktop/appcast.h"

#include "qv_commons/web_address.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {
const QString kSparkleNs = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

QString attribute(const QXmlStreamAttributes &attributes, const QString &name)
{
    // Namespaced as the feed declares it, or with the usual prefix when it does not.
    const QString value = attributes.value(kSparkleNs, name).toString();
    return value.isEmpty() ? attributes.value(QStringLiteral("sparkle:") + name).toString() : value;
}
} // namespace

std::optional<AppcastItem> Appcast::newest() const
{
    std::optional<AppcastItem> best;
    for (const AppcastItem &item : items) {
        // Only a strictly newer version replaces the best, so among items of equal version the
        // first one in the feed wins.
        if (!best || compareVersions(item.version, best->version) > 0)
            best = item;
    }
    return best;
}

std::optional<Appcast> parseAppcast(const QByteArray &xml, QString *error)
{
    QXmlStreamReader reader(xml);
    Appcast appcast;
    bool sawRss = false;
    std::optional<AppcastItem> item;
    QUrl refused;
    QString elementVersion, elementShortVersion;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            // An element counts as sparkle by its namespace URI or by a literal "sparkle:" prefix.
            // A plain <title> sets the item's title; a sparkle title does not.
            const bool sparkle = reader.namespaceUri() == kSparkleNs || reader.qualifiedName().startsWith(QLatin1String("sparkle:"));
            if (name == QLatin1String("rss")) {
                sawRss = true;
            } else if (name == QLatin1String("item")) {
                // A new item start drops any unfinished item and clears the element versions, so
                // values never carry from one item to the next.
                item = AppcastItem{};
                elementVersion.clear();
                elementShortVersion.clear();
            } else if (item && name == QLatin1String("title") && !sparkle) {
                item->title = reader.readElementText().trimmed();
            } else if (item && sparkle && name == QLatin1String("version")) {
                elementVersion = reader.readElementText().trimmed();
            } else if (item && sparkle && name == QLatin1String("shortVersionString")) {
                elementShortVersion = reader.readElementText().trimmed();
            } else if (item && name == QLatin1String("enclosure")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                item->url = QUrl(attributes.value(QStringLiteral("url")).toString().trimmed(), QUrl::StrictMode);
                item->length = attributes.value(QStringLiteral("length")).toLongLong();
                item->edSignature = attribute(attributes, QStringLiteral("edSignature"));
                // Enclosure version attributes are used only while the item has no version.
                // Element versions are applied only at the item's end, so an enclosure attribute
                // wins over a sparkle:version element.
                if (item->version.isEmpty())
                    item->version = attribute(attributes, QStringLiteral("version"));
                if (item->displayVersion.isEmpty())
                    item->displayVersion = attribute(attributes, QStringLiteral("shortVersionString"));
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            // Fallbacks at the item's end: the version comes from sparkle:version, else from the
            // short version. The display version comes from a short version element, else from the
            // enclosure's, else from the version. Example: only <sparkle:shortVersionString>2.0
            // gives both version and display version 2.0.
            if (item->version.isEmpty())
                item->version = !elementVersion.isEmpty() ? elementVersion : elementShortVersion;
            if (!elementShortVersion.isEmpty())
                item->displayVersion = elementShortVersion;
            if (item->displayVersion.isEmpty())
                item->displayVersion = item->version;
            // An item that is not kept but has a URL is remembered for the error message; when
            // there are several, the last one is kept. An item without a URL is dropped without a
            // trace.
            if (!item->version.isEmpty() && isWebAddress(item->url))
                appcast.items.append(*item);
            else if (!item->url.isEmpty())
                refused = item->url;
            item.reset();
        }
    }
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("the appcast is not valid XML: %1 (line %2)")
                         .arg(reader.errorString())
                         .arg(reader.lineNumber());
        return std::nullopt;
    }
    if (!sawRss) {
        if (error)
            *error = QStringLiteral("the appcast is not an RSS feed");
        return std::nullopt;
    }
    // The message naming the refused address is used only when no item was kept at all.
    if (appcast.items.isEmpty()) {
        if (error)
            *error = refused.isEmpty() ? QStringLiteral("the appcast has no item with a version and an enclosure")
                                       : QStringLiteral("the appcast's enclosure is not an http(s) address: %1")
                                             .arg(refused.toDisplayString().left(300));
        return std::nullopt;
    }
    return appcast;
}

int compareVersions(const QString &a, const QString &b)
{
    static const QRegularExpression separators(QStringLiteral("[^0-9A-Za-z]+"));
    // Text after the first "+" is cut off. The rest is split on any run of non-alphanumeric
    // characters, and empty parts are dropped.
    const QStringList left = a.section(QLatin1Char('+'), 0, 0).split(separators, Qt::SkipEmptyParts);
    const QStringList right = b.section(QLatin1Char('+'), 0, 0).split(separators, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        // The shorter list is padded with "0", so "1.0" and "1.0.0" compare equal, and "1.0"
        // against "1.0.beta" ends up comparing 0 with beta.
        const QString l = i < left.size() ? left[i] : QStringLiteral("0");
        const QString r = i < right.size() ? right[i] : QStringLiteral("0");
        bool lNumber = false, rNumber = false;
        // Digit-only parts compare as numbers, so "01" equals "1". A part too large for qulonglong
        // is not a number and compares as text.
        const qulonglong ln = l.toULongLong(&lNumber);
        const qulonglong rn = r.toULongLong(&rNumber);
        if (lNumber && rNumber) {
            if (ln != rn)
                return ln < rn ? -1 : 1;
        } else if (lNumber != rNumber) {
            // "1.0" is newer than "1.0.beta".
            return lNumber ? 1 : -1;
        } else if (const int text = QString::compare(l, r, Qt::CaseInsensitive); text != 0) {
            // Text parts compare without regard to case: "rc1" equals "RC1", and "alpha" is older
            // than "beta".
            return text < 0 ? -1 : 1;
        }
    }
    return 0;
}
