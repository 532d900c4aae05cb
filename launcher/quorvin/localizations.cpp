/*
 * Resolves the language in force and serves its texts. The stored choice is read and written
 * through a preferences store pointer that stays null until initialize() sets it. A stored or
 * system language is matched against the six supported codes, falling back to English. The
 * controller holds the result, swaps Qt's own translator for it and signals screens, which then
 * ask QVLocalizations::of() for fresh texts looked up by the locale's text.
 */
#include "launcher/quorvin/localizations.h"

#include "launcher/quorvin/preferences_store.h"
#include "qv_commons/quorvin_util.h"
#include "launcher/quorvin/translation_table.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {
const QString kLocaleKey = QStringLiteral("__locale_key__");

// Returns the pointer by reference so initialize() can assign it; every store call checks it for
// null first.
PreferencesStore *&storeHandle()
{
    static PreferencesStore *store = nullptr;
    return store;
}
} // namespace

// Joins the non-empty parts: {"zh", "Hans", ""} gives "zh_Hans" and {"de", "", "AT"} gives
// "de_AT".
QString QVLocale::text() const
{
    QString t = languageCode;
    if (!scriptCode.isEmpty())
        t += u'_' + scriptCode;
    if (!countryCode.isEmpty())
        t += u'_' + countryCode;
    return t;
}

QVLocale createLocale(const QString &text)
{
    // Takes the first and last "_" parts: "zh_Hans" gives language "zh", script "Hans"; "a_b_c"
    // gives "a" and "c", and the middle part is dropped.
    if (text.contains(u'_'))
        return {text.section(u'_', 0, 0), text.section(u'_', -1), {}};
    return {text, {}, {}};
}

bool QVLocalizations::initialize()
{
    storeHandle() = PreferencesStore::instance();
    return storeHandle() != nullptr;
}

std::optional<QVLocale> QVLocalizations::getStoredLocale()
{
    if (!storeHandle())
        return std::nullopt;
    const std::optional<QString> text = storeHandle()->getString(kLocaleKey);
    // A stored empty string counts as no choice, so the system languages are tried instead.
    if (!text || text->isEmpty())
        return std::nullopt;
    return createLocale(*text);
}

bool QVLocalizations::storeLocale(const QString &language)
{
    if (!storeHandle())
        return false;
    return storeHandle()->setString(kLocaleKey, language);
}

QVLocalizations QVLocalizations::of(const QWidget *)
{
    return QVLocalizations(QVLanguageController::instance()->locale());
}

QStringList QVLocalizations::languages()
{
    return {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("es"),
            QStringLiteral("de"), QStringLiteral("zh_Hans"), QStringLiteral("pt")};
}

int QVLocalizations::languageIndex() const
{
    // A code outside the six, such as "fr", maps to index 0, "en".
    const int i = int(languages().indexOf(languageCode()));
    return i < 0 ? 0 : i;
}

QString QVLocalizations::getText(const QString &key) const
{
    const auto &map = kTranslationsMap();
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return QString();
    return it->value(languageCode());
}

QString QVLocalizations::getVariableText(const VariableTexts &texts) const
{
    // Goes through languageIndex, so an unsupported locale gets the English text; an absent text
    // gives "".
    return texts.text(languages().at(languageIndex())).value_or(QString());
}

bool QVLocalizationsDelegate::isSupportedText(const QString &localeText)
{
    QString t = localeText;
    // "de_" is accepted as "de".
    if (t.endsWith(u'_'))
        t.chop(1);
    return QVLocalizations::languages().contains(t);
}

bool QVLocalizationsDelegate::isSupported(const QVLocale &locale)
{
    return isSupportedText(locale.text());
}

QVLocale localeFromSystemName(const QString &name)
{
    // BCP 47 ("zh-Hans-CN") or POSIX ("de_AT.UTF-8") forms.
    QString n = name.section(u'.', 0, 0).section(u'@', 0, 0);
    n.replace(u'-', u'_');
    const QStringList parts = n.split(u'_', Qt::SkipEmptyParts);
    QVLocale l;
    if (parts.isEmpty())
        return l;
    l.languageCode = parts.first().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        // A four-letter part is a script only before any script or country; the first two- or
        // three-letter part is the country; all other parts are ignored. "zh_Hans_CN" gives zh,
        // Hans, CN.
        if (p.size() == 4 && l.scriptCode.isEmpty() && l.countryCode.isEmpty())
            l.scriptCode = p.left(1).toUpper() + p.mid(1).toLower();
        else if ((p.size() == 2 || p.size() == 3) && l.countryCode.isEmpty())
            l.countryCode = p.toUpper();
    }
    return l;
}

namespace {
// Four passes, best match first. System "zh_Hans_CN" fails the exact pass against {"zh","Hans",""}
// and matches on script; "pt_BR" fails the exact and country passes (supported "pt" has no
// country) and matches on language alone.
std::optional<QVLocale> matchSupported(const QVLocale &l)
{
    QList<QVLocale> supported;
    for (const QString &t : QVLocalizations::languages())
        supported << createLocale(t);
    for (const QVLocale &s : supported)
        if (s == l)
            return s;
    for (const QVLocale &s : supported)
        if (s.languageCode == l.languageCode && !l.scriptCode.isEmpty() && s.scriptCode == l.scriptCode)
            return s;
    for (const QVLocale &s : supported)
        if (s.languageCode == l.languageCode && !l.countryCode.isEmpty() && s.countryCode == l.countryCode)
            return s;
    for (const QVLocale &s : supported)
        if (s.languageCode == l.languageCode)
            return s;
    return std::nullopt;
}
} // namespace

QVLocale resolveLocale(const std::optional<QVLocale> &stored, const QStringList &systemLanguages)
{
    // A stored locale that matches nothing goes straight to English; the system languages are only
    // tried when nothing is stored.
    if (stored) {
        if (auto m = matchSupported(*stored))
            return *m;
    } else {
        for (const QString &name : systemLanguages)
            if (auto m = matchSupported(localeFromSystemName(name)))
                return *m;
    }
    return createLocale(QStringLiteral("en"));
}

QVLanguageController::QVLanguageController(QObject *parent) : QObject(parent) {}

QVLanguageController *QVLanguageController::instance()
{
    // Made on the first call and parented to whatever application object exists then.
    static QVLanguageController *controller = new QVLanguageController(QCoreApplication::instance());
    return controller;
}

void QVLanguageController::initializeFromStore(const QStringList &systemLanguages)
{
    const QStringList system = systemLanguages.isEmpty() ? QLocale::system().uiLanguages()
                                                         : systemLanguages;
    apply(resolveLocale(QVLocalizations::getStoredLocale(), system));
}

void QVLanguageController::setLocale(const QString &language)
{
    // With no system languages to try, an unsupported text applies English, while the text itself
    // is still stored as given.
    apply(resolveLocale(createLocale(language), {}));
    // The new language applies for this run even if the write fails.
    QVLocalizations::storeLocale(language);
}

void QVLanguageController::apply(const QVLocale &locale)
{
    // Compared before assigning; the toolkit translator is reinstalled on every call, but
    // languageChanged is only emitted on a real change.
    const bool changed = !(locale == m_locale);
    m_locale = locale;
    installToolkitTranslator();
    if (changed)
        emit languageChanged();
}

// Qt's own dialog texts (button labels of standard dialogs) in the language,
// where the system ships them; English otherwise.
void QVLanguageController::installToolkitTranslator()
{
    if (!QCoreApplication::instance())
        return;
    if (m_qtTranslator) {
        // The previous translator is always removed first, so English ends with none installed.
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    if (m_locale.languageCode == QLatin1String("en"))
        return;
    auto *translator = new QTranslator(this);
    // For "zh_Hans" the language code is "zh", asked of Qt as "zh_CN".
    const QLocale qtLocale(m_locale.languageCode == QLatin1String("zh") ? QStringLiteral("zh_CN")
                                                                         : m_locale.languageCode);
    // Looks for a "qtbase_" file for the locale in Qt's translations directory; on failure nothing
    // is installed and Qt's built-in English texts remain.
    if (translator->load(qtLocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        m_qtTranslator = translator;
    } else {
        delete translator;
    }
}

void QVLanguageController::follow(QObject *screen, const std::function<void()> &refresh)
{
    if (!screen || !refresh)
        return;
    // The screen is the connection's context: the call stops when the screen is destroyed. A null
    // screen or empty function connects nothing.
    connect(instance(), &QVLanguageController::languageChanged, screen, refresh);
}

void setAppLanguage(QWidget *, const QString &language)
{
    QVLanguageController::instance()->setLocale(language);
}
