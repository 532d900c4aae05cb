#pragma once
// A map position in degrees.
#include <QHashFunctions>
#include <QString>

struct LatLng
{
    double latitude = 0.0;
    double longitude = 0.0;

    // "<lat>,<lng>", each as the shortest real text.
    QString serialize() const;
    QString toString() const;
    // NaN coordinates compare unequal, as reals do.
    bool operator==(const LatLng &other) const
    {
        return latitude == other.latitude && longitude == other.longitude;
    }
};

size_t qHash(const LatLng &value, size_t seed = 0);
