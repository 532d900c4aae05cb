/*
 * Parses the command line into LaunchOptions: --help short-circuits to the usage text, while an
 * unknown option, a bad --web-gpu value or a bad route becomes a problem line rather than a stop,
 * and --route is matched against the openable route table.
 */
#include "launcher/app/launch_options.h"

#include "launcher/app/launcher_routes.h"

#include <QCommandLineParser>
#include <QWidget>  // the route table's header needs it whole

LaunchOptions readLaunchOptions(const QStringList &arguments)
{
    // The openable names, joined once, go into the --route help text and into both route problem
    // messages.
    const QString known = openableRouteNames().join(QStringLiteral(", "));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Holvane venue launcher."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption route(QStringLiteral("route"),
                                   QStringLiteral("Opens this page, here or in the launcher already running: %1.")
                                       .arg(known),
                                   QStringLiteral("name"));
    const QCommandLineOption webGpu(QStringLiteral("web-gpu"),
                                    QStringLiteral("Draws the web views on the GPU (on) or on the CPU (off), "
                                                   "whatever this PC has."),
                                    QStringLiteral("on|off"));
    // "-route DevicesPage" too, as Windows programs are often called.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(route);
    parser.addOption(webGpu);

    LaunchOptions options;
    // Not process(): an option it does not know must not stop an unattended PC's launcher.
    parser.parse(arguments);
    // Help returns before any other check, so unknown options and bad values are then not
    // reported.
    if (parser.isSet(help)) {
        options.help = parser.helpText();
        return options;
    }
    for (const QString &name : parser.unknownOptionNames())
        options.problems << QStringLiteral("Unknown option \"%1\" ignored.").arg(name);
    if (parser.isSet(webGpu)) {
        const QString value = parser.value(webGpu);
        // Any other value, e.g. "yes", leaves webGpu unset, so the PC's own default applies.
        if (value == QLatin1String("on") || value == QLatin1String("off"))
            options.webGpu = value == QLatin1String("on");
        else
            options.problems << QStringLiteral("--web-gpu takes on or off, not \"%1\"; the GPU is used where "
                                               "this PC has one.").arg(value);
    }
    if (!parser.isSet(route))
        return options;
    const QString wanted = parser.value(route);
    // A route option given with an empty value, as in --route=, is reported rather than matched.
    if (wanted.isEmpty()) {
        options.problems << QStringLiteral("--route needs a page; the known routes are: %1. Going on without it.")
                                .arg(known);
    } else if (const std::optional<QString> name = openableRouteName(wanted)) {
        options.route = *name;
    } else {
        options.problems << QStringLiteral("Unknown route \"%1\"; the known routes are: %2. Going on without it.")
                                .arg(wanted, known);
    }
    return options;
}
