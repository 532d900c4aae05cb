/*
 * KnowledgeWebModule implements KnowledgeWebFactory inside the web module. Each call builds a new
 * widget under the given parent and hands back the pointer to it.
 */
#include "knowledge_base_oijrvm/quorvin/web_module.h"

#include "knowledge_base_oijrvm/custom_code/widgets/custom_web_view_widget.h"
#include "knowledge_base_oijrvm/quorvin/quorvin_web_view.h"

#include <QtNumeric>

namespace knowledge_base_oijrvm {

// Infinity is passed as both width and height to CustomWebViewWidget. The link callback is moved
// in rather than copied.
QWidget *KnowledgeWebModule::createContentView(const QString &html, std::function<void(const QString &)> onLinkClick,
                                               QWidget *parent)
{
    // The view always fills the space it is given.
    return new CustomWebViewWidget(qInf(), qInf(), html, std::move(onLinkClick), parent);
}

QWidget *KnowledgeWebModule::createFixedView(const QString &html, double width, double height, QWidget *parent)
{
    return new QuorvinWebView(html, width, height, parent);
}

} // namespace knowledge_base_oijrvm
