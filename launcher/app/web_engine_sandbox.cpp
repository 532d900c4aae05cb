/*
 * As root, sets QTWEBENGINE_DISABLE_SANDBOX unless already set and returns a console line;
 * otherwise returns empty text.
 */
#include "launcher/app/web_engine_sandbox.h"

#include <QtGlobal>

QString leaveWebSandboxForRoot(bool asRoot)
{
    if (!asRoot)
        return {};
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return QStringLiteral("Running as root: the web views run without Chromium's sandbox, which refuses root.");
}
