// A headset agent for checks by hand and tools/check-devices: it connects to
// the launcher's headset server, authenticates, reports telemetry every
// second and prints every message it receives as one line.
//   fake_agent --port N --token T --slot S [--battery 85] [--temp 36.6]
//              [--app com.example.vrgame] [--mem-available 2048 --mem-total 8192]
#include "tests/support/agent_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

// Parses the command line into one fixed telemetry payload, then drives an AgentClient through Qt
// signals: the connected handler authenticates and sends the payload once, and a one-second timer
// resends the same payload while the socket is connected. Incoming text is echoed to stdout, and a
// disconnect ends the event loop with exit code 1. Several handlers capture main's locals by
// reference, which stay valid because app.exec() runs inside this function.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port("port", "Headset server port.", "port");
    const QCommandLineOption token("token", "Token to authenticate with.", "token");
    const QCommandLineOption slot("slot", "Slot number to report.", "slot");
    const QCommandLineOption battery("battery", "Battery level in percent.", "level");
    const QCommandLineOption temp("temp", "Battery temperature in C.", "temp");
    const QCommandLineOption activeApp("app", "Running application id.", "app");
    const QCommandLineOption memAvailable("mem-available", "Available memory, MB.", "mb");
    const QCommandLineOption memTotal("mem-total", "Total memory, MB.", "mb");
    parser.addOptions({port, token, slot, battery, temp, activeApp, memAvailable, memTotal});
    parser.process(app);
    bool ok = false;
    // toUShort fails on a missing value, on non-digits and on anything above 65535, so all three
    // cases leave ok false and reach the exit code 2 below.
    const quint16 serverPort = parser.value(port).toUShort(&ok);
    if (!ok || !parser.isSet(token) || !parser.isSet(slot)) {
        std::fprintf(stderr, "fake_agent: --port, --token and --slot are required\n");
        return 2;
    }

    // A slot string that is not a number gives 0 here, while agentId below still uses the raw
    // text.
    QJsonObject payload{{QStringLiteral("number"), parser.value(slot).toInt()}};
    QJsonObject batteryObject;
    if (parser.isSet(battery))
        batteryObject.insert(QStringLiteral("levelPct"), parser.value(battery).toInt());
    if (parser.isSet(temp))
        batteryObject.insert(QStringLiteral("tempC"), parser.value(temp).toDouble());
    // The battery key is left out entirely when neither --battery nor --temp is given, rather than
    // sent as an empty object.
    if (!batteryObject.isEmpty())
        payload.insert(QStringLiteral("battery"), batteryObject);
    if (parser.isSet(activeApp))
        payload.insert(QStringLiteral("active_app"), parser.value(activeApp));
    // Setting only one memory option still sends both fields; the unset one has an empty value,
    // which toInt turns into 0.
    if (parser.isSet(memAvailable) || parser.isSet(memTotal))
        payload.insert(QStringLiteral("memory"), QJsonObject{{QStringLiteral("availableMb"), parser.value(memAvailable).toInt()},
                                                            {QStringLiteral("totalMb"), parser.value(memTotal).toInt()}});
    payload.insert(QStringLiteral("device"), QJsonObject{{QStringLiteral("model"), QStringLiteral("Fake headset")},
                                                         {QStringLiteral("osVersion"), QStringLiteral("14")},
                                                         {QStringLiteral("firmware"), QStringLiteral("fake-1")}});

    AgentClient agent;
    QObject::connect(&agent.socket(), &QWebSocket::textMessageReceived, &app, [](const QString &text) {
        // Flushing after each line makes every message reach a process reading through a pipe as
        // soon as it arrives.
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    QObject::connect(&agent.socket(), &QWebSocket::disconnected, &app, [] {
        std::fprintf(stderr, "fake_agent: disconnected\n");
        QCoreApplication::exit(1);
    });
    // For example, --slot 3 gives the id "fake-slot-3".
    const QString agentId = QStringLiteral("fake-slot-") + parser.value(slot);
    QObject::connect(&agent.socket(), &QWebSocket::connected, &app, [&] {
        // Auth is written to the socket before the first telemetry, so the server sees
        // authentication first.
        agent.auth(parser.value(token), agentId);
        agent.telemetry(payload);
    });
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, &app, [&] {
        // The timer starts before the socket opens, so ticks that come before the connection, or
        // after a drop, send nothing.
        if (agent.isConnected())
            agent.telemetry(payload);
    });
    beat.start(1000);
    agent.open(serverPort);
    return app.exec();
}
