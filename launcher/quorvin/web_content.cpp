/*
 * Loads the "launcher_web" module once and keeps its root object as the web content factory, or
 * null with the reason logged once.
 */
#include "launcher/quorvin/web_content.h"

#include "qv_commons/module_loader.h"

#include <QDebug>

namespace web_content {

QVWebContentFactory *factory()
{
    // The lambda runs only on the first call, so a failed load is not tried again.
    static QVWebContentFactory *const loaded = [] {
        QString error;
        QObject *root = qv::loadModule(qv::moduleFolder(), QStringLiteral("launcher_web"), &error);
        auto *found = qobject_cast<QVWebContentFactory *>(root);
        if (root && !found)
            error = QStringLiteral("module launcher_web: it offers no web views");
        if (!found)
            qWarning().noquote() << "Web content is unavailable, pages show none:" << error;
        return found;
    }();
    return loaded;
}

} // namespace web_content
