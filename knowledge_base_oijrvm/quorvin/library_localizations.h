#pragma once
// The knowledge-base library's own texts: its translation table, the
// localisation object its screens read, and the language in force, which the
// host hands over at start and on every change (the library has no language
// choice of its own).
#include "qv_commons/language_texts.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace knowledge_base_oijrvm {

// Key -> language text form ("en", "zh_Hans", ...) -> text. 34 keys.
const QHash<QString, QHash<QString, QString>> &kTranslationsMap();

// The texts of getVariableText, each under its language code:
// getVariableText({{"en", ...}, {"ru", ...}, {"de", ...}, ...}).
using VariableTexts = qv::LanguageTexts;

class QVLocalizations
{
public:
    // `locale` is the text form: language, "_" script, "_" country ("zh_Hans").
    explicit QVLocalizations(QString locale) : m_locale(std::move(locale)) {}

    // The texts of the language the host handed over last.
    static QVLocalizations of(const QObject *context = nullptr);
    // "en", "ru", "de", "es", "zh_Hans", "pt": the order of getVariableText.
    static QStringList languages();

    QString languageCode() const { return m_locale; }
    int languageIndex() const;
    // "" for an unknown key or a language without the text; no fallback.
    QString getText(const QString &key) const;
    QString getVariableText(const VariableTexts &texts) const;

private:
    QString m_locale;
};

class QVLocalizationsDelegate
{
public:
    static QStringList languages() { return QVLocalizations::languages(); }
    // The locale text, a trailing "_" dropped, is one of the languages.
    bool isSupported(const QString &locale) const;
    QVLocalizations load(const QString &locale) const { return QVLocalizations(locale); }
    bool shouldReload() const { return false; }
};

// The language in force inside the library. The host sets it; the library's
// screens follow languageChanged and redraw.
class QVLibraryLanguage : public QObject
{
    Q_OBJECT
public:
    static QVLibraryLanguage *instance();

    QString locale() const { return m_locale; }
    // A locale the library does not support is kept as it is: its texts are
    // then "" and its inline texts English, as the lookups define.
    void setLocale(const QString &locale);

    // Calls refresh on every change while `screen` lives.
    static void follow(QObject *screen, const std::function<void()> &refresh);

signals:
    void languageChanged();

private:
    QVLibraryLanguage() = default;
    QString m_locale = QStringLiteral("en");
};

} // namespace knowledge_base_oijrvm
