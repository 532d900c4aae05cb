#pragma once
// What the launcher's command line asks: `--route <page>` opens that page (a
// route name or path of the route table) once the splash is over, or, when a
// launcher already runs, in that one. Qt's own options are taken by
// QApplication before these are read.
#include <QString>
#include <QStringList>

struct LaunchOptions
{
    // An openable route name; empty: the usual first page.
    QString route;
    // What --web-gpu forced; none: the GPU where the PC has one.
    std::optional<bool> webGpu;
    // For the console: a route that is not known, an option that is not.
    // None of them stops the start.
    QStringList problems;
    // Set for --help: the usage, printed instead of starting.
    QString help;
};

// `arguments` as QCoreApplication::arguments() gives them (the program first).
LaunchOptions readLaunchOptions(const QStringList &arguments);
