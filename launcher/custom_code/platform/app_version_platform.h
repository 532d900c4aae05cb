#pragma once
// The launcher's own product version: the executable's version resource on
// Windows, the project's version from the build elsewhere. Empty when none.
#include <QString>

QString readProductVersion();
