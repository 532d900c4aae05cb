/*
 * Debug text and hash for a place. The hash covers only the position, so places that differ only
 * in their address texts collide.
 */
#include "launcher/backend/schema/util/qv_place.h"

QString QVPlace::toString() const
{
    return QStringLiteral("QVPlace(latLng: %1, name: %2, address: %3, city: %4, state: %5, country: %6, zipCode: %7)")
        .arg(latLng.toString(), name, address, city, state, country, zipCode);
}

size_t qHash(const QVPlace &value, size_t seed)
{
    return qHash(value.latLng, seed);
}
