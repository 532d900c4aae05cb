/*
 * Reads the identity values from files under /sys, /run/udev and /etc. Each hardware value passes
 * shell_hardware_query's meaningful-line test, so placeholders become empty. The disk serial
 * belongs to the first block device whose name is not a virtual kind; it comes from sysfs, or else
 * from udev's record of the device. Unreadable files give empty values, and the IdentityLog
 * arguments go unused.
 */
#include "launcher/custom_code/platform/hardware_identity.h"
#include "launcher/custom_code/platform/shell_hardware_query.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// A missing or unreadable file gives an empty string; the content is trimmed, which drops the
// trailing newline.
QString readTrimmed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString meaningfulOrEmpty(const QString &value)
{
    return shell_hardware_query::isMeaningfulLine(value) ? value : QString();
}

// The first real disk: not a loop, RAM, zram, device-mapper or optical device.
QString firstDiskName()
{
    // Anchored at the start, so only name prefixes count.
    static const QRegularExpression virtualDisk(QStringLiteral("^(loop|ram|zram|dm-|sr|md|fd)"));
    // Sorted by name, so with loop0, nvme0n1 and sda present the answer is nvme0n1.
    const QStringList names = QDir(QStringLiteral("/sys/block")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        if (!virtualDisk.match(name).hasMatch())
            return name;
    return {};
}

class LinuxHardwareIdentity : public HardwareIdentity
{
public:
    // The DMI ids are often readable by root only; then they stay empty.
    QString productUuid(const IdentityLog &) override
    {
        return meaningfulOrEmpty(readTrimmed(QStringLiteral("/sys/class/dmi/id/product_uuid")));
    }
    QString baseboardSerial(const IdentityLog &) override
    {
        return meaningfulOrEmpty(readTrimmed(QStringLiteral("/sys/class/dmi/id/board_serial")));
    }
    QString diskSerial(const IdentityLog &) override
    {
        const QString disk = firstDiskName();
        if (disk.isEmpty())
            return {};
        const QString serial = readTrimmed(QStringLiteral("/sys/block/%1/device/serial").arg(disk));
        // A serial that is present but not meaningful gives empty without asking udev.
        if (!serial.isEmpty())
            return meaningfulOrEmpty(serial);
        // SATA disks: udev keeps the serial it read from the drive.
        const QString number = readTrimmed(QStringLiteral("/sys/block/%1/dev").arg(disk));
        QFile udev(QStringLiteral("/run/udev/data/b") + number);
        if (number.isEmpty() || !udev.open(QIODevice::ReadOnly))
            return {};
        QString fallback;
        for (const QByteArray &line : udev.readAll().split('\n')) {
            // A short serial wins at once; ID_SERIAL is kept only in case no short one follows.
            // The offsets 18 and 12 are the lengths of the two prefixes.
            if (line.startsWith("E:ID_SERIAL_SHORT="))
                return meaningfulOrEmpty(QString::fromUtf8(line.mid(18)).trimmed());
            if (line.startsWith("E:ID_SERIAL="))
                fallback = QString::fromUtf8(line.mid(12)).trimmed();
        }
        return meaningfulOrEmpty(fallback);
    }

    std::optional<QString> osMachineId() override
    {
        // The first non-empty file wins; these ids are not put through the meaningful-line test.
        for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            const QString id = readTrimmed(QString::fromLatin1(path));
            if (!id.isEmpty())
                return id;
        }
        return std::nullopt;
    }

    QString osMachineIdSourceName() const override { return QStringLiteral("/etc/machine-id"); }
};

} // namespace

HardwareIdentity &HardwareIdentity::platform()
{
    // One instance for the program, built on first use.
    static LinuxHardwareIdentity identity;
    return identity;
}
