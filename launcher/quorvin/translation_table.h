#pragma once
// The translation table: for each eight-character key the text in each of the
// six languages. Read once from the compiled-in "translations.json".
#include <QHash>
#include <QString>
#include <QStringList>

using TranslationEntry = QHash<QString, QString>; // locale text -> text

// Built on first use and kept for the life of the process.
const QHash<QString, TranslationEntry> &kTranslationsMap();

// The keys in the order of the data file (page by page); a key that occurs
// twice is listed twice, so a test can see it.
const QStringList &translationKeysInFileOrder();
