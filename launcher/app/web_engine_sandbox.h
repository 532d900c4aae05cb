#pragma once
// Chromium ends the whole process when it runs as root with its sandbox on
// ("Running as root without --no-sandbox is not supported"): as root, the
// web engine starts without it. Any other user keeps it.
#include <QString>

// Before the engine starts, and before any worker thread reads the
// environment: as root, sets QTWEBENGINE_DISABLE_SANDBOX unless the operator
// set it already, and gives the line for the console and the day log;
// otherwise changes nothing and gives an empty text.
QString leaveWebSandboxForRoot(bool asRoot);
