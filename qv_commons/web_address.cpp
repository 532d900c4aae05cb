/*
 * Accepts a valid URL with a host and an http or https scheme, case-insensitively.
 */
#include "qv_commons/web_address.h"

bool isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
