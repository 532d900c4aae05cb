/*
 * Text forms and a hash for a map position. serialize joins the two shortest real texts with a
 * comma, and the hash adds the hashes of both coordinates.
 */
#include "launcher/backend/schema/util/lat_lng.h"
#include "launcher/backend/schema/util/format_double.h"

QString LatLng::serialize() const
{
    return formatDouble(latitude) + QLatin1Char(',') + formatDouble(longitude);
}

QString LatLng::toString() const
{
    return QStringLiteral("LatLng(lat: %1, lng: %2)").arg(formatDouble(latitude), formatDouble(longitude));
}

size_t qHash(const LatLng &value, size_t seed)
{
    return qHash(value.latitude, seed) + qHash(value.longitude, seed);
}
