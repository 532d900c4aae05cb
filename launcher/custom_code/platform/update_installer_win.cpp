#include "launcher/custom_code/platform/update_installer.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
class WindowsInstaller : public UpdateInstaller
{
public:
    bool canInstall() const override { return true; }
    bool runInstaller(const QString &installerPath, QString *error) override
    {
        // The installer replaces our files, so the launcher gets out of its way.
        if (!QProcess::startDetached(installerPath, {})) {
            if (error)
                *error = QStringLiteral("could not start %1").arg(installerPath);
            return false;
        }
        QCoreApplication::quit();
        return true;
    }
};
} // namespace

UpdateInstaller *createPlatformUpdateInstaller()
{
    return new WindowsInstaller;
}
