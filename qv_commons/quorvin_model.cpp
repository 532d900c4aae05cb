/*
 * Keeps a model's one-time setup and its update hook, and lets a widget offer shared models to the
 * widgets below it. Each offered model is found by its type through one hidden QObject child per
 * offering widget.
 */
#include "qv_commons/quorvin_model.h"

#include <QHash>
#include <QVBoxLayout>
#include <map>

void QuorvinModel::initializeFor(QWidget *context)
{
    if (isInitialized)
        return;
    // Set first: an initState that builds a component on this same model must
    // not run initState a second time.
    isInitialized = true;
    initState(context);
}

void QuorvinModel::maybeDispose()
{
    if (disposeWithWidget)
        dispose();
}

QuorvinModel &QuorvinModel::setOnUpdate(std::function<void()> callback, bool updateOnChange_)
{
    // A null callback becomes a no-op, so updatePage can always call it.
    onUpdateCallback = callback ? std::move(callback) : [] {};
    updateOnChange = updateOnChange_;
    return *this;
}

void QuorvinModel::updatePage(const std::function<void()> &fn)
{
    if (fn)
        fn();
    if (onUpdateCallback)
        onUpdateCallback();
}

namespace {
// Lives as a child QObject of the scope widget, so the offer ends with it.
class ModelProvider : public QObject
{
public:
    using QObject::QObject;
    std::map<std::type_index, std::shared_ptr<QuorvinModel>> models;
};

const char *const kProviderName = "quorvin_model_provider";

ModelProvider *providerOf(const QWidget *widget)
{
    // Only direct children count, so a nested scope's provider is never found from one of its
    // ancestors.
    return widget->findChild<ModelProvider *>(QLatin1String(kProviderName), Qt::FindDirectChildrenOnly);
}
} // namespace

void qv_detail::provideModel(QWidget *scope, std::type_index type, std::shared_ptr<QuorvinModel> model)
{
    // A scope has one provider, and a second offer of the same type replaces the first.
    ModelProvider *provider = providerOf(scope);
    if (!provider) {
        provider = new ModelProvider(scope);
        provider->setObjectName(QLatin1String(kProviderName));
    }
    provider->models[type] = std::move(model);
}

std::shared_ptr<QuorvinModel> qv_detail::findProvidedModel(const QWidget *context, std::type_index type)
{
    // Walks from the asking widget up through its parents: the nearest offer of the type wins, and
    // if there is none anywhere the result is nullptr.
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (ModelProvider *provider = providerOf(widget)) {
            const auto it = provider->models.find(type);
            if (it != provider->models.end())
                return it->second;
        }
    }
    return nullptr;
}

void qv_detail::adoptSingleChild(QWidget *host, QWidget *child)
{
    // Fills host with child edge to edge, with no margins or spacing; a null child leaves an empty
    // layout.
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}
