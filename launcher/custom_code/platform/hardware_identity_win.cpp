/*
 * The three hardware values come from ShellHardwareValues, and the machine id from the MachineId
 * value of the registry's SQMClient key; platform() hands out one static instance.
 */
#include "launcher/custom_code/platform/hardware_identity.h"
#include "launcher/custom_code/platform/shell_hardware_query.h"

#include <QSettings>

namespace {

class WindowsHardwareIdentity : public HardwareIdentity
{
public:
    QString productUuid(const IdentityLog &log) override { return ShellHardwareValues::productUuid(log); }
    QString baseboardSerial(const IdentityLog &log) override { return ShellHardwareValues::baseboardSerial(log); }
    QString diskSerial(const IdentityLog &log) override { return ShellHardwareValues::diskSerial(log); }

    std::optional<QString> osMachineId() override
    {
        // The 64-bit view: a 32-bit process would otherwise read the redirected key.
        QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\SQMClient"), QSettings::Registry64Format);
        // Only a key that cannot be opened gives none. A key that opens but holds no MachineId
        // gives an empty string, because the missing value converts to an empty QString.
        if (key.status() != QSettings::NoError)
            return std::nullopt;
        return key.value(QStringLiteral("MachineId")).toString();
    }

    QString osMachineIdSourceName() const override { return QStringLiteral("Windows MachineId (SQMClient)"); }
};

} // namespace

HardwareIdentity &HardwareIdentity::platform()
{
    static WindowsHardwareIdentity identity;
    return identity;
}
