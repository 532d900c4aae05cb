#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "qv_commons/whole_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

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
    DeviceAgentSettings settings;
    QFile file(filePath());
    if (!file.exists()) {
        settings.save(error);
        return settings;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return settings;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 is not a JSON object: %2").arg(filePath(), parseError.errorString());
        return settings;
    }
    const QJsonObject object = document.object();
    settings.token = object.value(kTokenKey).toString();
    settings.packageName = object.value(kPackageKey).toString();
    const int port = object.value(kPortKey).toInt(kDefaultPort);
    if (port > 0 && port <= 65535)
        settings.port = quint16(port);
    return settings;
}

bool DeviceAgentSettings::save(QString *error) const
{
    QJsonObject object{{kTokenKey, token}, {kPackageKey, packageName}};
    if (port != kDefaultPort)
        object.insert(kPortKey, port);
    return writeWholeFile(filePath(), QJsonDocument(object).toJson(QJsonDocument::Indented), error,
                          FileAccess::OwnerOnly);
}

bool deviceAgentTokenMatches(const QString &configured, const QString &given)
{
    if (configured.isEmpty() || sodium_init() < 0)
        return false;
    // Comparing digests of equal length hides both the length and the place of
    // the first difference.
    auto digest = [](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                           reinterpret_cast<const unsigned char *>(bytes.constData()),
                           size_t(bytes.size()), nullptr, 0);
        return out;
    };
    const QByteArray a = digest(configured);
    const QByteArray b = digest(given);
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
