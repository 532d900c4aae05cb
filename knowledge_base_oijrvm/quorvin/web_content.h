#pragma once
// What the library's screens use of web content. The web engine lives in the
// module "knowledge_base_oijrvm_web", loaded when a browser is first made, so
// a host that never shows the knowledge base never maps it.
#include <QString>
#include <QtPlugin>
#include <functional>

class QWidget;

namespace knowledge_base_oijrvm {

class KnowledgeWebFactory
{
public:
    virtual ~KnowledgeWebFactory() = default;
    // A knowledge page's HTML, every link click handed to `onLinkClick` (the
    // module's CustomWebViewWidget; its engine view is made when first shown).
    virtual QWidget *createContentView(const QString &html, std::function<void(const QString &)> onLinkClick,
                                       QWidget *parent) = 0;
    // A fixed-size view of one HTML text on the same locked-down page.
    virtual QWidget *createFixedView(const QString &html, double width, double height, QWidget *parent) = 0;
};

// The module's factory, loaded on the first call. Null when the module cannot
// be loaded: the reason is logged once and no web content is shown.
KnowledgeWebFactory *webFactory();

} // namespace knowledge_base_oijrvm

#define KnowledgeWebFactory_iid "com.holvane.knowledge_base.WebFactory/1"
Q_DECLARE_INTERFACE(knowledge_base_oijrvm::KnowledgeWebFactory, KnowledgeWebFactory_iid)
