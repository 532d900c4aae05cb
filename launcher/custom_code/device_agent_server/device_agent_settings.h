#pragma once
// The two venue settings of the headset agents' server: the shared token the
// agents present and the application id of the headset game. They live in
// "device_agent.json" in the launcher's per-user config folder, never in the
// program or its environment file.
#include <QString>
#include <QtGlobal>
#include <optional>

struct DeviceAgentSettings
{
    static constexpr quint16 kDefaultPort = 8765;

    // Empty means no agent can authenticate.
    QString token;
    // Android application id of the headset game, e.g. "com.venue.game".
    QString packageName;
    quint16 port = kDefaultPort;

    static QString filePath();

    // Reads the file (a regular file of at most 1 MiB). A missing file is
    // created with empty values so the venue finds where to put them, and so
    // is one in place of another user's, which is moved aside unread. None,
    // with the reason in `error`, for a file that cannot be read or is no
    // JSON object (half written, say). A value of the wrong type, and a token
    // other users can read, are named in `error` too, with what is used
    // instead.
    static std::optional<DeviceAgentSettings> read(QString *error = nullptr);
    // As read(), with empty values for a file that cannot be read.
    static DeviceAgentSettings load(QString *error = nullptr);
    // Writes the file whole, readable by the user only.
    bool save(QString *error = nullptr) const;

    bool operator==(const DeviceAgentSettings &other) const = default;
};

// Whether the token an agent gave equals the configured one, in time that does
// not depend on where they differ. An empty configured token matches nothing.
bool deviceAgentTokenMatches(const QString &configured, const QString &given);
