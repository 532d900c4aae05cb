#pragma once
// Where the PC's stable identifier comes from: three hardware values (product
// UUID, baseboard serial, serial of the first disk) and the operating system's
// own machine id. Windows asks PowerShell / WMIC and the registry; Linux reads
// the DMI ids under /sys, the disk's serial and /etc/machine-id.
#include "launcher/custom_code/platform/identity_log.h"

#include <QString>
#include <optional>

class HardwareIdentity
{
public:
    virtual ~HardwareIdentity() = default;

    // Each value is empty when it is unknown or only a firmware placeholder.
    virtual QString productUuid(const IdentityLog &log) = 0;
    virtual QString baseboardSerial(const IdentityLog &log) = 0;
    virtual QString diskSerial(const IdentityLog &log) = 0;
    // The operating system's machine id; none when unavailable.
    virtual std::optional<QString> osMachineId() = 0;
    // Named in the log line when the hardware id is unusable.
    virtual QString osMachineIdSourceName() const = 0;

    // The implementation of this platform.
    static HardwareIdentity &platform();
};
