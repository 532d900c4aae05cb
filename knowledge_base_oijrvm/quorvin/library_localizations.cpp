#include "knowledge_base_oijrvm/quorvin/library_localizations.h"

namespace knowledge_base_oijrvm {

QStringList QVLocalizationsDelegate::languages()
{
    return {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("de"),
            QStringLiteral("es"), QStringLiteral("zh_Hans"), QStringLiteral("pt")};
}

bool QVLocalizationsDelegate::isSupported(const QString &locale) const
{
    QString text = locale;
    if (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    return languages().contains(text);
}

} // namespace knowledge_base_oijrvm
