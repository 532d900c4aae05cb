/*
 * Maps language codes to one message's texts, skipping entries with no text.
 */
#include "qv_commons/language_texts.h"

namespace qv {

LanguageTexts::LanguageTexts(std::initializer_list<LanguageText> texts)
{
    for (const LanguageText &t : texts)
        if (t.text)
            m_texts.insert(QString::fromLatin1(t.language), *t.text);
}

std::optional<QString> LanguageTexts::text(const QString &language) const
{
    const auto it = m_texts.constFind(language);
    if (it == m_texts.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace qv
