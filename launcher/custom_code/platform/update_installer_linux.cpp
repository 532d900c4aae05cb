/*
 * Supplies an installer that refuses every install and gives the reason, because system packages
 * bring updates here.
 */
#include "launcher/custom_code/platform/update_installer.h"

namespace {
class ReportOnlyInstaller : public UpdateInstaller
{
public:
    bool canInstall() const override { return false; }
    bool runInstaller(const QString &, QString *error) override
    {
        // The reason is written only when the caller asked for one.
        if (error)
            *error = QStringLiteral("updates are installed with the system's packages here");
        return false;
    }
};
} // namespace

UpdateInstaller *createPlatformUpdateInstaller()
{
    return new ReportOnlyInstaller;
}
