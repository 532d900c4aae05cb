#pragma once
// No hardware and no machine id: a PC without any identifier.
#include "launcher/custom_code/platform/hardware_identity.h"

namespace testsupport {

class NoIdentity : public HardwareIdentity
{
public:
    QString productUuid(const IdentityLog &) override { return {}; }
    QString baseboardSerial(const IdentityLog &) override { return {}; }
    QString diskSerial(const IdentityLog &) override { return {}; }
    std::optional<QString> osMachineId() override { return std::nullopt; }
    QString osMachineIdSourceName() const override { return QStringLiteral("none"); }
};

} // namespace testsupport
