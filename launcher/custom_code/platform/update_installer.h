#pragma once
// Runs a downloaded, signature-checked installer of a launcher update. The
// Windows side starts it and ends the launcher; elsewhere updates come from
// the system's packages, so the updater only reports.
#include <QString>

class UpdateInstaller
{
public:
    virtual ~UpdateInstaller() = default;
    virtual bool canInstall() const = 0;
    // False with the reason when the installer could not be started.
    virtual bool runInstaller(const QString &installerPath, QString *error) = 0;

    static UpdateInstaller &instance();
};

UpdateInstaller *createPlatformUpdateInstaller();
