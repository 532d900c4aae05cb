#pragma once
// The screenshot program's start-up, shared by the benches that time the
// launcher's own window: the shipped start-up steps, the sample state and
// every backend call answered by the sample backend on loopback.
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/app/screenshot/sample_backend.h"
#include "launcher/app/screenshot/sample_state.h"
#include "launcher/app/start_up.h"
#include "launcher/environment_values.h"
#include "launcher/widgets/side_nav/side_nav_entry.h"

#include <QWidget>

#include <cstdio>

namespace bench {

// `stateFile` empty: signed out, no sample state. `libraryUrl` empty: the
// knowledge base asks the sample backend too. False with a line on stderr.
inline bool startSampleLauncher(QObject *app, const QString &stateFile, const QString &libraryUrl = {})
{
    startServices();
    if (!stateFile.isEmpty()) {
        QString error;
        if (!applySampleState(stateFile, &error)) {
            std::fprintf(stderr, "sample state not applied: %s\n", qPrintable(error));
            return false;
        }
    }
    auto *backend = new SampleBackend(sampleBackendAnswers(), app);
    if (!backend->start()) {
        std::fprintf(stderr, "the sample backend cannot listen on 127.0.0.1\n");
        return false;
    }
    QVDevEnvironmentValues::instance().serviceAPIUrl = backend->baseUrl();
    QVLibraryValues::instance().backendUrl = libraryUrl.isEmpty() ? backend->baseUrl() : libraryUrl;
    startFonts();
    startLook();
    return true;
}

// The rail's shown entry for `route`, or none (with a line on stderr).
inline SideNavEntry *shownRailEntry(QWidget *window, const QString &route)
{
    for (SideNavEntry *entry : window->findChildren<SideNavEntry *>()) {
        if (entry->routeName() == route && entry->isVisible())
            return entry;
    }
    std::fprintf(stderr, "no visible %s entry on the rail\n", qPrintable(route));
    return nullptr;
}

} // namespace bench
