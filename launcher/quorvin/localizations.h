#pragma once
// The operator's texts in six languages: lookup by translation key or choice
// among six inline texts, the language in force, and its change at run time.
#include "qv_commons/language_texts.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTranslator;
class QWidget;

// A language code with optional script and country ("en", "zh_Hans", "de_AT").
struct QVLocale
{
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    // The key of every lookup: language, then "_" script, then "_" country.
    QString text() const;
    bool operator==(const QVLocale &) const = default;
};

// "a_b" gives language a and script b (the part after the last "_"); any
// other text is the language alone.
QVLocale createLocale(const QString &text);

// The texts of getVariableText, each under its language code:
// getVariableText({{"en", ...}, {"ru", ...}, {"es", ...}, ...}).
class VariableTexts : public qv::LanguageTexts
{
public:
    VariableTexts() = default;
    VariableTexts(std::initializer_list<qv::LanguageText> texts) : qv::LanguageTexts(texts) {}
};

// The texts of one locale. Cheap to make; screens ask for one on every refresh
// with QVLocalizations::of() and never keep it.
class QVLocalizations
{
public:
    explicit QVLocalizations(const QVLocale &locale) : locale(locale) {}

    const QVLocale locale;

    // Takes the process-wide preferences store; call before the others below.
    static bool initialize();
    // The language under "__locale_key__"; none when missing or empty.
    static std::optional<QVLocale> getStoredLocale();
    // Writes the language; returns whether the store wrote it.
    static bool storeLocale(const QString &language);

    // The texts of the language in force (the context is not consulted).
    static QVLocalizations of(const QWidget *context = nullptr);
    // "en", "ru", "es", "de", "zh_Hans", "pt": this order is that of getVariableText.
    static QStringList languages();

    int languageIndex() const;
    QString languageCode() const { return locale.text(); }

    // The text of a key in this language; "" for an unknown key (no fallback).
    QString getText(const QString &key) const;
    QString getVariableText(const VariableTexts &texts) const;
};

// Decides whether a locale can be loaded and makes its QVLocalizations.
class QVLocalizationsDelegate
{
public:
    // The locale text, a trailing "_" dropped, is one of the six.
    static bool isSupported(const QVLocale &locale);
    static bool isSupportedText(const QString &localeText);
    QVLocalizations load(const QVLocale &locale) const { return QVLocalizations(locale); }
    bool shouldReload(const QVLocalizationsDelegate &) const { return false; }
};

// Resolves a locale against the six: all codes equal, else language and
// script, else language and country, else language alone; English otherwise.
// Without a stored locale the system's preferred languages are tried in order.
QVLocale resolveLocale(const std::optional<QVLocale> &stored, const QStringList &systemLanguages);
// A system language tag ("de-AT", "zh-Hant-TW", "pt_BR") as a locale.
QVLocale localeFromSystemName(const QString &name);

// Holds the language in force for the whole program. Screens connect to
// languageChanged() and refresh their texts; nothing is recreated.
class QVLanguageController : public QObject
{
    Q_OBJECT
public:
    static QVLanguageController *instance();

    // Sets the start language from the stored choice or the system's
    // languages (QLocale::system().uiLanguages() when none are given).
    void initializeFromStore(const QStringList &systemLanguages = {});

    QVLocale locale() const { return m_locale; }
    QString languageCode() const { return m_locale.text(); }

    // The operator picked a language: it applies at once and is stored.
    void setLocale(const QString &language);

    // Calls refresh on every change while `screen` lives.
    static void follow(QObject *screen, const std::function<void()> &refresh);

signals:
    void languageChanged();

private:
    explicit QVLanguageController(QObject *parent = nullptr);
    void apply(const QVLocale &locale);
    void installToolkitTranslator();

    QVLocale m_locale{QStringLiteral("en"), {}, {}};
    QTranslator *m_qtTranslator = nullptr;
};

// Switches the launcher's language (a locale text such as "pt" or "zh_Hans")
// and stores the choice; every shown screen follows at once.
void setAppLanguage(QWidget *context, const QString &language);
