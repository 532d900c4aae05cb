#pragma once
// The knowledge-base library's configuration, filled once at start-up from the
// launcher's environment values; the library's backend calls read it.
#include <QString>

class QVLibraryValues
{
public:
    static QVLibraryValues &instance();

    QString backendUrl;
    QString anonKey;
    QString apiKey;

private:
    QVLibraryValues() = default;
};
