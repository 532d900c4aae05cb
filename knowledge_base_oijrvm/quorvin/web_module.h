/*
 * Declares the plugin root of the web module, a class that is both a QObject and a
 * KnowledgeWebFactory.
 */
#pragma once
// The root object of the module "knowledge_base_oijrvm_web".
#include "knowledge_base_oijrvm/quorvin/web_content.h"

#include <QObject>

namespace knowledge_base_oijrvm {

// Q_INTERFACES with the IID declared in web_content.h lets the qobject_cast in webFactory turn the
// loaded root into a KnowledgeWebFactory.
class KnowledgeWebModule : public QObject, public KnowledgeWebFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KnowledgeWebFactory_iid)
    Q_INTERFACES(knowledge_base_oijrvm::KnowledgeWebFactory)
public:
    QWidget *createContentView(const QString &html, std::function<void(const QString &)> onLinkClick,
                               QWidget *parent) override;
    QWidget *createFixedView(const QString &html, double width, double height, QWidget *parent) override;
};

} // namespace knowledge_base_oijrvm
