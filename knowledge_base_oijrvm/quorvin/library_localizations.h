#pragma once
// The knowledge-base library's language check. The library keeps its own
// language list; it accepts the same six languages as the launcher.
#include <QString>
#include <QStringList>

namespace knowledge_base_oijrvm {

class QVLocalizationsDelegate
{
public:
    // "en", "ru", "de", "es", "zh_Hans", "pt", in the library's order.
    static QStringList languages();
    // The locale text, a trailing "_" dropped, is one of the languages.
    bool isSupported(const QString &locale) const;
    bool shouldReload() const { return false; }
};

} // namespace knowledge_base_oijrvm
