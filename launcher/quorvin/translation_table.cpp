/*
 * Reads the compiled-in translations JSON once into a static table that offers both a key-to-entry
 * hash and the keys in file order. Each page's "texts" object maps a key to an object of locale to
 * text, and a value that is not a string becomes "". A missing resource or a parse error prints a
 * warning and leaves the table empty, so every lookup finds nothing.
 */
#include "launcher/quorvin/translation_table.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct Table
{
    QHash<QString, TranslationEntry> map;
    // Unlike `map`, where a later insert replaces an earlier one, this list keeps every
    // occurrence.
    QStringList keys;
};

// The file holds a list of page maps, merged in order; a later page would
// replace an earlier key, though every key occurs once.
Table loadTable()
{
    Table table;
    QFile file(QStringLiteral(":/quorvin/translations.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Translation table missing from the resources";
        return table;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Translation table does not parse:" << error.errorString();
        return table;
    }
    // A root that is not an object, or has no "pages" array, gives an empty array and adds
    // nothing.
    for (const QJsonValue &page : doc.object().value(QStringLiteral("pages")).toArray()) {
        const QJsonObject texts = page.toObject().value(QStringLiteral("texts")).toObject();
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            TranslationEntry entry;
            const QJsonObject langs = it.value().toObject();
            for (auto l = langs.begin(); l != langs.end(); ++l)
                entry.insert(l.key(), l.value().toString());
            table.map.insert(it.key(), entry);
            table.keys.append(it.key());
        }
    }
    return table;
}

const Table &table()
{
    // The function-local static is built on the first call only.
    static const Table t = loadTable();
    return t;
}

} // namespace

const QHash<QString, TranslationEntry> &kTranslationsMap()
{
    return table().map;
}

const QStringList &translationKeysInFileOrder()
{
    return table().keys;
}
