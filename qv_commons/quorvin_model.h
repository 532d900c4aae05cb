#pragma once
// Base of every page, dialog and component model, and how a screen gets its
// model: its own new one, or the one an enclosing screen lends it through
// wrapWithModel (a lent model is disposed by its owner, never by the borrower).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <typeindex>

class QuorvinModel
{
public:
    virtual ~QuorvinModel() = default;

    // Creates the models of embedded components and the initial values.
    virtual void initState(QWidget *context) { Q_UNUSED(context); }
    // Releases what the model owns: child models, controllers, timers.
    virtual void dispose() {}

    // Runs initState once, however often a component is created on the model.
    void initializeFor(QWidget *context);
    // dispose() unless a parent screen owns the model.
    void maybeDispose();
    QuorvinModel &setOnUpdate(std::function<void()> callback, bool updateOnChange = false);
    // Runs fn, then the update callback (the owner's guarded rebuild).
    void updatePage(const std::function<void()> &fn = {});

    bool isInitialized = false;
    bool disposeWithWidget = true;
    bool updateOnChange = false;
    std::function<void()> onUpdateCallback = [] {};
};

namespace qv_detail {
// The models a widget offers to the widgets below it, by type.
void provideModel(QWidget *scope, std::type_index type, std::shared_ptr<QuorvinModel> model);
// The nearest model of `type` offered at `context` or above it.
std::shared_ptr<QuorvinModel> findProvidedModel(const QWidget *context, std::type_index type);
// Lays `child` out to fill `host` with no margins.
void adoptSingleChild(QWidget *host, QWidget *child);
} // namespace qv_detail

// Offers `model` as T to every widget created below `scope` afterwards.
template<class T>
void provideModel(QWidget *scope, const std::shared_ptr<T> &model)
{
    qv_detail::provideModel(scope, std::type_index(typeid(T)), model);
}

// The T that an enclosing screen offers at or above `context`, else a new
// one from defaultBuilder(); either way initialised for `context`.
template<class T>
std::shared_ptr<T> createModel(QWidget *context, const std::function<std::shared_ptr<T>()> &defaultBuilder)
{
    std::shared_ptr<T> model = std::static_pointer_cast<T>(
        qv_detail::findProvidedModel(context, std::type_index(typeid(T))));
    if (!model)
        model = defaultBuilder ? defaultBuilder() : std::make_shared<T>();
    model->initializeFor(context);
    return model;
}

template<class T>
std::shared_ptr<T> createModel(QWidget *context)
{
    return createModel<T>(context, [] { return std::make_shared<T>(); });
}

// Embeds a component whose model the parent owns: the model gets the parent's
// update callback and is no longer disposed with the component. `makeChild`
// builds the component inside the returned host widget, so that the
// component's createModel finds the model while it is being constructed.
template<class T>
QWidget *wrapWithModel(const std::shared_ptr<T> &model, const std::function<QWidget *(QWidget *host)> &makeChild,
                       std::function<void()> updateCallback, QWidget *parent = nullptr)
{
    model->setOnUpdate(std::move(updateCallback));
    model->disposeWithWidget = false;
    auto *host = new QWidget(parent);
    provideModel<T>(host, model);
    QWidget *child = makeChild(host);
    qv_detail::adoptSingleChild(host, child);
    return host;
}
