#pragma once
// The ten values of the environment file shipped beside the program
// ("assets/environment_values/environment.json"). Read once at start-up.
#include <QString>

class QVDevEnvironmentValues
{
public:
    static QVDevEnvironmentValues &instance();

    // The environment file beside the executable.
    static QString defaultFilePath();

    // Loads the file; always completes. A failure prints one
    // "Error loading environment values: " line; values read before it stay.
    void initialize();
    void initialize(const QString &filePath);

    QString sentryDSN;
    QString serviceFunctionsSecret;
    QString serverName;
    QString serviceAPIUrl;
    QString serviceAPIKey;
    QString sparkleFeedUrl;
    QString appBrandTitle;
    QString techsupportBotEnWA;
    QString partnerSite;
    QString vKGroup;

private:
    QVDevEnvironmentValues() = default;
};
