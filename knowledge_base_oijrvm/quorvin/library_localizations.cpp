/*
 * Holds a translation table, mapping key to language code to text, that is built once on first
 * access. QVLocalizations reads the current locale from the QVLibraryLanguage singleton and looks
 * texts up in that table or in inline per-language texts. QVLibraryLanguage emits languageChanged
 * only on a real change, and follow ties a screen's refresh to that signal for as long as the
 * screen lives.
 */
#include "knowledge_base_oijrvm/quorvin/library_localizations.h"

namespace knowledge_base_oijrvm {

namespace {

using Texts = QHash<QString, QString>;
using Table = QHash<QString, Texts>;

// Chinese is stored under "zh_Hans" to match languages(). Empty arguments become empty texts,
// which getText returns the same way as a missing one.
Texts texts(const char *en, const char *de, const char *es, const char *pt, const char *ru, const char *zh)
{
    return {{QStringLiteral("en"), QString::fromUtf8(en)},      {QStringLiteral("de"), QString::fromUtf8(de)},
            {QStringLiteral("es"), QString::fromUtf8(es)},      {QStringLiteral("pt"), QString::fromUtf8(pt)},
            {QStringLiteral("ru"), QString::fromUtf8(ru)},      {QStringLiteral("zh_Hans"), QString::fromUtf8(zh)}};
}

// Merges 1 + 4 + 1 + 3 + 25 rows, which gives the 34 keys the header states.
Table buildTable()
{
    // Five maps merged in order, as the builder lays out a project's pages.
    Table table{{QStringLiteral("8u5kcdls"), texts("Home", "", "", "Início", "", "")}};
    const Table browser{
        {QStringLiteral("0x8szlgl"), texts("Home", "Heim", "Hogar", "Início", "Главная", "家")},
        {QStringLiteral("k4a7pes2"), texts("Back", "Zurück", "Atrás", "Voltar", "Назад", "后退")},
        {QStringLiteral("ocgywhoz"), texts("Last changes:", "Letzte Änderungen:", "Últimos cambios:",
                                           "Últimas alterações:", "Последние изменения:", "最后修改：")},
        {QStringLiteral("3gnelatw"), texts("Search", "Suchen", "Buscar", "Pesquisar", "Поиск", "搜索")},
    };
    const Table notFound{{QStringLiteral("uhgbmwuu"),
                          texts("No data found", "Keine Daten gefunden", "No se encontraron datos",
                                "Nenhum dado encontrado", "Данные не найдены", "未找到数据")}};
    const Table errorDialog{
        {QStringLiteral("ssh4eim8"), texts("Contact Us", "Kontaktieren Sie uns", "Contáctanos", "Fale conosco",
                                           "Связаться с нами", "联系我们")},
        {QStringLiteral("aov08m8i"),
         texts("Whats App", "Whats App", "Whats App", "Whats App", "Whats App", "Whats App")},
        {QStringLiteral("tetqq1ik"), texts("Telegram", "Telegram", "Telegram", "Telegram", "Telegram", "Telegram")},
    };
    // These keys have a row with every text empty, so getText finds the row and still returns "".
    Table unusedKeys;
    for (const char *key : {"urojcj6n", "u1vpm1dq", "wseze9qo", "yb2rv2bw", "oxoe3yw4", "5aw3aetr", "1tawy4sx",
                            "cearlz63", "rke24bms", "xvk5jq3w", "lhpk5mhd", "iugzm93q", "l6d8kige", "v5q5vnow",
                            "dyqhsfov", "xo2mw3bo", "qhwbrx8y", "lls5yuzf", "2l4pq4p7", "zikyrewu", "c2q2jgl5",
                            "uxn5atex", "t9213iu8", "qp44katv", "wv34x53l"})
        unusedKeys.insert(QString::fromLatin1(key), texts("", "", "", "", "", ""));
    for (const Table *part : std::initializer_list<const Table *>{&browser, &notFound, &errorDialog, &unusedKeys})
        table.insert(*part);
    return table;
}

} // namespace

// The function-local static is initialised once, thread-safely under C++11, on the first call.
const QHash<QString, QHash<QString, QString>> &kTranslationsMap()
{
    static const Table table = buildTable();
    return table;
}

// The context is ignored. The result captures the locale at call time, so screens call again after
// languageChanged.
QVLocalizations QVLocalizations::of(const QObject *)
{
    return QVLocalizations(QVLibraryLanguage::instance()->locale());
}

QStringList QVLocalizations::languages()
{
    return {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("de"),
            QStringLiteral("es"), QStringLiteral("zh_Hans"), QStringLiteral("pt")};
}

// An unknown locale falls back to index 0, which is "en": "de" gives 2, while "fr" gives 0.
int QVLocalizations::languageIndex() const
{
    const int index = int(languages().indexOf(m_locale));
    return index < 0 ? 0 : index;
}

// Returns "" for a key with no row and for a row without the current language; there is no
// fallback to English.
QString QVLocalizations::getText(const QString &key) const
{
    const auto row = kTranslationsMap().constFind(key);
    if (row == kTranslationsMap().constEnd())
        return {};
    return row->value(m_locale);
}

// Goes through languageIndex, so an unsupported locale reads the "en" inline text. value_or gives
// "" when that language has no text.
QString QVLocalizations::getVariableText(const VariableTexts &texts) const
{
    return texts.text(languages().at(languageIndex())).value_or(QString());
}

// Only one trailing "_" is dropped: "zh_Hans_" is supported, while "de_DE" is not.
bool QVLocalizationsDelegate::isSupported(const QString &locale) const
{
    QString text = locale;
    if (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    return languages().contains(text);
}

// Allocated once with no parent and never deleted, so it lives for the whole process.
QVLibraryLanguage *QVLibraryLanguage::instance()
{
    static QVLibraryLanguage *language = new QVLibraryLanguage;
    return language;
}

// Setting the same locale again emits nothing, so followers do not redraw.
void QVLibraryLanguage::setLocale(const QString &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    emit languageChanged();
}

// `screen` is the connection's context, so the connection ends when the screen is destroyed.
void QVLibraryLanguage::follow(QObject *screen, const std::function<void()> &refresh)
{
    QObject::connect(instance(), &QVLibraryLanguage::languageChanged, screen, [refresh] { refresh(); });
}

} // namespace knowledge_base_oijrvm
