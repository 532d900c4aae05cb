#pragma once
// The texts of one message in several languages, each under its language
// code ("en", "zh_Hans"). A list is built by code, never by position, so it
// means the same in the launcher and in the knowledge base, which list their
// languages in different orders.
#include <QHash>
#include <QString>
#include <initializer_list>
#include <optional>

namespace qv {

struct LanguageText
{
    const char *language;
    std::optional<QString> text; // none: the language has no text
};

class LanguageTexts
{
public:
    LanguageTexts() = default;
    LanguageTexts(std::initializer_list<LanguageText> texts);

    void set(const QString &language, const QString &text) { m_texts.insert(language, text); }
    std::optional<QString> text(const QString &language) const;

private:
    QHash<QString, QString> m_texts;
};

} // namespace qv
