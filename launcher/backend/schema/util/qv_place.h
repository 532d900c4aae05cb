#pragma once
// A place picked on a map: position plus its postal address texts.
#include "launcher/backend/schema/util/lat_lng.h"
#include <QString>

struct QVPlace
{
    LatLng latLng;
    QString name;
    QString address;
    QString city;
    QString state;
    QString country;
    QString zipCode;

    QString toString() const;
    bool operator==(const QVPlace &other) const = default;
};

// Hash of the position only; equal places have equal positions.
size_t qHash(const QVPlace &value, size_t seed = 0);
