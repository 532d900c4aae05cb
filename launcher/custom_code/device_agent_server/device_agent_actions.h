#pragma once
// What the devices page asks of the headset agents' server.
#include "launcher/backend/schema/structs/device_info_struct.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class QObject;

// Why the server does not listen: the port it asked for, whether another
// program holds it, and the bind error.
struct DeviceMonitorFailure
{
    quint16 port = 0;
    bool portTaken = false;
    QString error;
};

// Starts the server once; `done` gets the bind failure (port taken, no
// permission) or no value.
void startDeviceMonitor(QObject *context, std::function<void(std::optional<DeviceMonitorFailure> failure)> done);

// Registers the receiver of the slot table (slotCount slots, the venue's
// headset count) in place of the previous one; the current table arrives at once, even before
// the server runs. Tables are delivered on the event loop while `context`
// lives; an empty callback unregisters.
void setDeviceAgenHandler(QObject *context, qint64 slotCount,
                          std::function<void(const QList<DeviceInfoStruct> &table)> callback);

// Whether the server listens.
bool isDeviceMonitorActive();
// Why the server does not listen since its last start or port change.
std::optional<DeviceMonitorFailure> deviceMonitorFailure();

// Headsets refused their auth for the token: the settings file to put the
// venue's token in (full path), and whether none is set there.
struct TokenRefusal
{
    QString file;
    bool emptyToken = false;
};
// None while no auth was refused for its token in the last minute.
std::optional<TokenRefusal> deviceTokenRefusal();
// `changed` runs while `context` lives whenever the listening, its port or
// the token refusals change (the settings file is followed while it runs).
void followDeviceMonitor(QObject *context, std::function<void()> changed);

// Sends the launch command to every authenticated headset; `done` gets the
// failure ("packageName must not be empty", "Socket server is not running")
// or no value.
void launchDeviceApp(QObject *context, std::function<void(std::optional<QString> error)> done);
