/*
 * Loads, saves and checks the venue settings of the headset agents' server. read() first claims
 * the settings file and creates it with defaults when it is absent. It then parses the JSON,
 * keeping the default for each value it cannot use and naming every such value in one message.
 * load() turns a failed read into defaults. save() writes the file whole for its owner only, and
 * deviceAgentTokenMatches() compares an agent's token with the configured one through digests of
 * equal size.
 */
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "qv_commons/file_ownership.h"
#include "qv_commons/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>

#include <sodium.h>

namespace {
const QString kTokenKey = QStringLiteral("token");
const QString kPackageKey = QStringLiteral("packageName");
const QString kPortKey = QStringLiteral("port");
} // namespace

QString DeviceAgentSettings::filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("device_agent.json"));
}

DeviceAgentSettings DeviceAgentSettings::load(QString *error)
{
    return read(error).value_or(DeviceAgentSettings{});
}

std::optional<DeviceAgentSettings> DeviceAgentSettings::read(QString *error)
{
    DeviceAgentSettings settings;
    const QString path = filePath();
    const FileClaim claim = claimOwnFile(path);
    // When the claim says the file is not ours, nothing is read and the claim's notice is the
    // reason.
    if (!claim.ours) {
        if (error)
            *error = claim.notice;
        return std::nullopt;
    }
    // A dangling symlink fails exists() but is not a missing file: it is left in place, and its
    // reading below fails instead of being written over.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        QString why;
        const bool saved = settings.save(&why);
        if (error)
            *error = saved || claim.notice.isEmpty() ? claim.notice + why : claim.notice + QStringLiteral("; ") + why;
        // The defaults are returned even if writing them failed.
        return settings;
    }
    QString why;
    const std::optional<QByteArray> bytes = readSmallFile(path, kMaxSettingsFileBytes, &why);
    if (!bytes) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return std::nullopt;
    }
    // A value of the wrong type is not guessed at: the line says what is used.
    QStringList problems;
    const QJsonObject object = document.object();
    auto text = [&](const QString &key, const QString &instead) {
        const QJsonValue value = object.value(key);
        if (value.isString())
            return value.toString();
        if (!value.isUndefined() && !value.isNull())
            problems << QStringLiteral("\"%1\" in %2 is not a text; %3 is used").arg(key, path, instead);
        return QString();
    };
    settings.token = text(kTokenKey, QStringLiteral("no token, so no headset can sign in,"));
    settings.packageName = text(kPackageKey, QStringLiteral("no headset game"));
    const QJsonValue port = object.value(kPortKey);
    if (!port.isUndefined() && !port.isNull()) {
        // Example: 8080 is taken, while 8080.5, 0, 70000 or the text "8080" leave the default 8765
        // and add a problem.
        const double number = port.toDouble(-1);
        if (port.isDouble() && number >= 1 && number <= 65535 && number == std::floor(number))
            settings.port = quint16(number);
        else
            problems << QStringLiteral("\"%1\" in %2 is not a port from 1 to 65535; %3 is used")
                            .arg(kPortKey, path)
                            .arg(kDefaultPort);
    }
    // Checked only when there is a token to expose.
    if (!settings.token.isEmpty() && isOpenToOthers(path))
        problems << QStringLiteral("%1 can be read by other users of this PC, and so can its token: "
                                   "make it readable by its owner only")
                        .arg(path);
    // Every problem joined into one line, empty when there was none; the settings are returned in
    // either case.
    if (error)
        *error = problems.join(QStringLiteral("; "));
    return settings;
}

bool DeviceAgentSettings::save(QString *error) const
{
    QJsonObject object{{kTokenKey, token}, {kPackageKey, packageName}};
    // The port is written only when it differs from the default, which read() fills in when the
    // key is missing.
    if (port != kDefaultPort)
        object.insert(kPortKey, port);
    return writeWholeFile(filePath(), QJsonDocument(object).toJson(QJsonDocument::Indented), error,
                          FileAccess::OwnerOnly);
}

bool deviceAgentTokenMatches(const QString &configured, const QString &given)
{
    // An empty configured token, or libsodium failing to start, matches no token at all.
    if (configured.isEmpty() || sodium_init() < 0)
        return false;
    // Comparing digests of equal length hides both the length and the place of
    // the first difference.
    auto digest = [](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        // Each text is hashed, unkeyed, into crypto_generichash_BYTES bytes, so both digests have
        // the same size whatever the token lengths.
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                           reinterpret_cast<const unsigned char *>(bytes.constData()),
                           size_t(bytes.size()), nullptr, 0);
        return out;
    };
    const QByteArray a = digest(configured);
    const QByteArray b = digest(given);
    // sodium_memcmp takes the same time wherever the digests differ.
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
