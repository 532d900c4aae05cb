/*
 * Finds the PC's identifier. A valid value kept in the application data folder wins; otherwise the
 * product UUID, baseboard serial and disk serial are joined with ":", and when that fails
 * looksValid the operating system's machine id is tried, with a valid result written back to the
 * file. Hardware is read through a HardwareIdentity source that tests can swap. The synchronous
 * call logs as it goes, while the asynchronous one derives on a thread pool, gathers its log lines
 * and hands them and the result back through a watcher on the caller's thread.
 */
#include "launcher/custom_code/actions/stable_device_id.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/platform/hardware_identity.h"
#include "qv_commons/file_ownership.h"
#include "qv_commons/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent>
#include <atomic>

namespace {

// Atomic because the derivation may read it on a pool thread while setHardwareIdentity writes it.
std::atomic<HardwareIdentity *> g_identity{nullptr};

HardwareIdentity &identity()
{
    HardwareIdentity *chosen = g_identity;
    return chosen ? *chosen : HardwareIdentity::platform();
}

std::optional<QString> readPersistedId(const IdentityLog &log)
{
    const QString path = stable_device_id::persistedIdFile();
    if (path.isEmpty()) {
        log(QStringLiteral("getStableDeviceID: read persisted error: no application data folder"));
        return std::nullopt;
    }
    // A missing file gives none with nothing logged, and the hardware is asked next.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // One another user put in our folder while an earlier version left it
    // open is not this PC's identity; ours replaces it.
    if (belongsToAnotherUser(path)) {
        log(QStringLiteral("getStableDeviceID: read persisted error: the file belongs to another user; not read"));
        return std::nullopt;
    }
    // Earlier versions left it readable by every user.
    restrictToOwner(path);
    QString error;
    const std::optional<QByteArray> bytes = readSmallFile(path, kMaxSettingsFileBytes, &error);
    if (!bytes) {
        log(QStringLiteral("getStableDeviceID: read persisted error: ") + error);
        return std::nullopt;
    }
    // Trimmed so a trailing newline is not part of the id; a blank file counts as none.
    const QString id = QString::fromUtf8(*bytes).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

void writePersistedId(const QString &id, const IdentityLog &log)
{
    const QString path = stable_device_id::persistedIdFile();
    const std::optional<QByteArray> existing = readSmallFile(path, kMaxSettingsFileBytes);
    if (existing && QString::fromUtf8(*existing).trimmed() == id)
        return;
    // With an empty path writeWholeFile is never called, so this preset text is what gets logged.
    QString error = QStringLiteral("no application data folder");
    if (path.isEmpty() || !writeWholeFile(path, id.toUtf8(), &error, FileAccess::OwnerOnly))
        log(QStringLiteral("getStableDeviceID: write persisted error: ") + error);
}

std::optional<QString> collectHardwareId(const IdentityLog &log)
{
    HardwareIdentity &source = identity();
    const QStringList values{source.productUuid(log), source.baseboardSerial(log), source.diskSerial(log)};
    const QString joined = values.join(QLatin1Char(':'));
    // Two or more empty values make the id too weak: "ABC::" (empty=2) is refused, while
    // "ABC::D12" (empty=1) is kept. The join order becomes the persisted id, so reordering changes
    // it for PCs without the file.
    const auto empty = std::count_if(values.begin(), values.end(), [](const QString &v) { return v.isEmpty(); });
    if (empty >= 2) {
        log(QStringLiteral("getStableDeviceID: weak windows id \"%1\" (empty=%2)")
                .arg(stable_device_id::maskSerials(joined)).arg(empty));
        return std::nullopt;
    }
    return joined;
}

std::optional<QString> deriveStableDeviceID(const IdentityLog &log)
{
    // A stored valid id is returned even if the hardware has since changed.
    if (auto stored = readPersistedId(log); stable_device_id::looksValid(stored))
        return stored;

    std::optional<QString> result = collectHardwareId(log);
    if (!stable_device_id::looksValid(result)) {
        log(QStringLiteral("getStableDeviceID: primary id invalid (\"%1\"), falling back to %2")
                .arg(result ? stable_device_id::maskSerials(*result) : QStringLiteral("null"),
                     identity().osMachineIdSourceName()));
        if (auto osId = getUniqueSystemId(); stable_device_id::looksValid(osId))
            result = osId;
    }
    if (stable_device_id::looksValid(result)) {
        writePersistedId(*result, log);
        return result;
    }
    log(QStringLiteral("getStableDeviceID: failed to obtain any valid device id"));
    // The last candidate is returned as it stands, possibly none or a value looksValid rejects,
    // and it is not persisted.
    return result;
}

} // namespace

namespace stable_device_id {

QString persistedIdFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Another user's folder in the launcher's place holds no identity of ours.
    if (folder.isEmpty() || !makeOwnerOnlyFolder(folder) || belongsToAnotherUser(folder))
        return {};
    return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("machine_id.txt")));
}

bool looksValid(const std::optional<QString> &id)
{
    if (!id)
        return false;
    // Example: "--: " leaves nothing and is invalid, while "A-1" leaves "A1" and is valid.
    static const QRegularExpression filler(QStringLiteral("[\\s:\\-]"));
    return !QString(*id).remove(filler).isEmpty();
}

QString maskSerials(const QString &joined)
{
    QStringList parts = joined.split(QLatin1Char(':'));
    for (QString &part : parts) {
        // Values over eight characters keep their last four: "ABCDEFGHIJ" becomes "******GHIJ",
        // "ABCDEFGH" becomes "********", and empty parts stay empty.
        const qsizetype shown = part.size() > 8 ? 4 : 0;
        part = QString(part.size() - shown, QLatin1Char('*')) + part.right(shown);
    }
    return parts.join(QLatin1Char(':'));
}

void setHardwareIdentity(HardwareIdentity *source) { g_identity = source; }

} // namespace stable_device_id

std::optional<QString> getUniqueSystemId()
{
    static const QRegularExpression braces(QStringLiteral("[{}]"));
    auto id = identity().osMachineId();
    if (id)
        id->remove(braces);
    return id;
}

QString calculateSHA256(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> getStableDeviceID()
{
    return deriveStableDeviceID([](const QString &line) { logMessage(line); });
}

void getStableDeviceIDAsync(QObject *context, std::function<void(std::optional<QString>)> done)
{
    struct Outcome
    {
        std::optional<QString> id;
        QStringList logLines;
    };
    // The watcher has no parent. Its finished slot deletes it whether or not context still lives,
    // and guard only decides whether done runs.
    auto *watcher = new QFutureWatcher<Outcome>();
    QPointer<QObject> guard(context);
    QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, watcher, [watcher, guard, done = std::move(done)]() {
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        // The day file is written from the UI thread only.
        for (const QString &line : outcome.logLines)
            logMessage(line);
        if (guard && done)
            done(outcome.id);
    });
    // The future is set after the connection, so a task that ends at once still delivers finished.
    watcher->setFuture(QtConcurrent::run([]() {
        Outcome outcome;
        // outcome is captured by reference and lives only for this task; it is returned whole to
        // the watcher.
        outcome.id = deriveStableDeviceID([&outcome](const QString &line) { outcome.logLines.append(line); });
        return outcome;
    }));
}
