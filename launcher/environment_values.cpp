/*
 * Loads launcher settings from a JSON file into the singleton's string fields. Loading stops at
 * the first problem: an unreadable file, bad JSON, a root that is not an object, a required key
 * that is missing or not a string, or an optional key that is present but not a string. Each
 * problem logs one warning. Fields written before it keep their new values, and the rest keep
 * whatever they held.
 */
#include "launcher/environment_values.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QVDevEnvironmentValues &QVDevEnvironmentValues::instance()
{
    // Built on first use; the private constructor makes this the only instance.
    static QVDevEnvironmentValues values;
    return values;
}

QString QVDevEnvironmentValues::defaultFilePath()
{
    // The path is resolved against the executable's directory rather than the working directory,
    // so it does not depend on where the launcher was started.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("assets/environment_values/environment.json"));
}

void QVDevEnvironmentValues::initialize()
{
    initialize(defaultFilePath());
}

void QVDevEnvironmentValues::initialize(const QString &filePath)
{
    auto fail = [](const QString &error) {
        qWarning().noquote() << QStringLiteral("Error loading environment values: ") + error;
    };
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Unable to load asset: \"%1\".").arg(filePath));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(QStringLiteral("FormatException: ") + parseError.errorString());
        return;
    }
    if (!doc.isObject()) {
        fail(QStringLiteral("the environment file is not a JSON object"));
        return;
    }
    const QJsonObject json = doc.object();

    // The first eight are required and read in this order; a failure stops the
    // loading where it happens.
    const std::pair<const char *, QString *> required[] = {
        {"SentryDSN", &sentryDSN},
        {"ServiceFunctionsSecret", &serviceFunctionsSecret},
        {"ServerName", &serverName},
        {"ServiceAPIUrl", &serviceAPIUrl},
        {"ServiceAPIKey", &serviceAPIKey},
        {"SparkleFeedUrl", &sparkleFeedUrl},
        {"AppBrandTitle", &appBrandTitle},
        {"techsupportBotEnWA", &techsupportBotEnWA},
    };
    for (const auto &[key, field] : required) {
        const QJsonValue value = json.value(QLatin1String(key));
        // A missing key reads as undefined and an explicit null as null, and both are reported as
        // Null; any other type is reported as non-string. For example, a number under the third
        // key stops the loop there, and the first two fields keep their new values.
        if (!value.isString()) {
            fail(QStringLiteral("type '%1' is not a subtype of type 'String' (key \"%2\")")
                     .arg(value.isUndefined() || value.isNull() ? QStringLiteral("Null")
                                                                : QStringLiteral("non-string"),
                          QLatin1String(key)));
            return;
        }
        *field = value.toString();
    }
    const std::pair<const char *, QString *> optional[] = {
        {"PartnerSite", &partnerSite},
        {"VKGroup", &vKGroup},
    };
    for (const auto &[key, field] : optional) {
        const QJsonValue value = json.value(QLatin1String(key));
        // An absent or null value clears the field, so reloading without the key does not keep an
        // old value.
        if (value.isUndefined() || value.isNull()) {
            *field = QString();
            continue;
        }
        if (!value.isString()) {
            fail(QStringLiteral("type 'non-string' is not a subtype of type 'String?' (key \"%1\")")
                     .arg(QLatin1String(key)));
            return;
        }
        *field = value.toString();
    }
}
