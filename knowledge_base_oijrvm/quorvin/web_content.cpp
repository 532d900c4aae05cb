/*
 * Loads the web module on the first call to webFactory and keeps the result. The result is the
 * factory when the module's root object implements KnowledgeWebFactory; otherwise it is null and
 * one warning is logged.
 */
#include "knowledge_base_oijrvm/quorvin/web_content.h"

#include "qv_commons/module_loader.h"

#include <QDebug>

namespace knowledge_base_oijrvm {

KnowledgeWebFactory *webFactory()
{
    // This is a function-local static, so the lambda runs once even when the first calls come at
    // the same time. A failed load is never tried again.
    static KnowledgeWebFactory *const loaded = [] {
        const QString name = QStringLiteral("knowledge_base_oijrvm_web");
        QString error;
        QObject *root = qv::loadModule(qv::moduleFolder(), name, &error);
        auto *found = qobject_cast<KnowledgeWebFactory *>(root);
        // A module that loads but whose root fails the cast gets this reason instead of the
        // loader's error.
        if (root && !found)
            error = QStringLiteral("module %1: it offers no knowledge views").arg(name);
        if (!found)
            qWarning().noquote() << "Knowledge pages cannot be shown:" << error;
        return found;
    }();
    return loaded;
}

} // namespace knowledge_base_oijrvm
