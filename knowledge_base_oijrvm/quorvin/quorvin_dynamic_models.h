#pragma once
// One child model per key (a tree cell per item id), kept while the key is
// asked for. After a frame in which keys were asked for, the models of the
// keys not asked for are dropped; a lent model is released, not disposed.
#include "qv_commons/quorvin_model.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace knowledge_base_oijrvm {

template<class Model>
class QuorvinDynamicModels
{
public:
    explicit QuorvinDynamicModels(std::function<std::shared_ptr<Model>()> factory)
        : m_factory(std::move(factory)), m_frame(std::make_unique<QObject>())
    {
    }

    std::shared_ptr<Model> getModel(const QString &key, int index)
    {
        updateActiveKeys(key);
        m_indexes.insert(key, index);
        std::shared_ptr<Model> &model = m_models[key];
        if (!model)
            model = m_factory();
        return model;
    }

    void dispose()
    {
        for (const auto &model : std::as_const(m_models))
            model->dispose();
        m_models.clear();
        m_indexes.clear();
        m_activeKeys.reset();
    }

    bool contains(const QString &key) const { return m_models.contains(key); }
    qsizetype size() const { return m_models.size(); }

private:
    void updateActiveKeys(const QString &key)
    {
        if (!m_activeKeys) {
            m_activeKeys.emplace();
            // The end of the frame: the next turn of the event loop.
            QTimer::singleShot(0, m_frame.get(), [this] { endFrame(); });
        }
        m_activeKeys->insert(key);
    }

    void endFrame()
    {
        if (!m_activeKeys)
            return;
        for (auto it = m_indexes.begin(); it != m_indexes.end();)
            it = m_activeKeys->contains(it.key()) ? std::next(it) : m_indexes.erase(it);
        for (auto it = m_models.begin(); it != m_models.end();) {
            if (m_activeKeys->contains(it.key())) {
                ++it;
                continue;
            }
            it.value()->maybeDispose();
            it = m_models.erase(it);
        }
        m_activeKeys.reset();
    }

    std::function<std::shared_ptr<Model>()> m_factory;
    QHash<QString, std::shared_ptr<Model>> m_models;
    QHash<QString, int> m_indexes;
    std::optional<QSet<QString>> m_activeKeys;
    std::unique_ptr<QObject> m_frame;
};

} // namespace knowledge_base_oijrvm
