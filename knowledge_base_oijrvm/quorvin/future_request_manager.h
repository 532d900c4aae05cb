#pragma once
// Shares one request per key among everyone who asks while it runs, and keeps
// its answer for later askers: at most `cacheLimit` keys, the oldest key
// dropped first (reading an entry does not refresh it). An answer that the
// keep rule refuses (a failed call) still reaches everyone waiting for it,
// and then its key is dropped, so the next ask fetches anew. Whoever asks a
// key again after it was dropped mid-request waits for the new request only:
// a late answer of the old one never replaces the new one's. Each request has
// a context of its own, let go once a request has nobody waiting (its askers
// gone or withdrawn), so a call bound to it can end early; its key is then
// asked anew.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace knowledge_base_oijrvm {

template<class T>
class FutureRequestManager
{
public:
    using Deliver = std::function<void(const T &)>;
    // Starts one request; calls `done` once through `context`.
    using RequestFn = std::function<void(QObject *context, Deliver done)>;
    using KeepRule = std::function<bool(const T &)>;

    static inline const QString kDefaultKey = QStringLiteral("__DEFAULT_KEY__");

    explicit FutureRequestManager(int cacheLimit, KeepRule keep = {})
        : cacheLimit(cacheLimit), m_keep(std::move(keep))
    {
    }

    const int cacheLimit;

    // `done` gets the answer of `key` (at once when it is held, else when its
    // request ends), and only while `context` lives.
    void performRequest(const QString &key, const RequestFn &requestFn, QObject *context, Deliver done)
    {
        const QString k = normalized(key);
        std::shared_ptr<Entry> entry = find(k);
        forgetSuperseded(k, context);
        if (!entry) {
            if (m_entries.size() >= cacheLimit)
                dropAt(0);
            entry = std::make_shared<Entry>();
            m_entries.append({k, entry});
            entry->context.reset(new QObject);
            addWaiter(entry, context, std::move(done));
            // The request holds its entry: askers of a key evicted meanwhile still get the answer.
            requestFn(entry->context.get(), [this, k, entry](const T &answer) { settle(k, entry, answer); });
            return;
        }
        if (entry->answer) {
            if (context && done)
                done(*entry->answer);
            return;
        }
        addWaiter(entry, context, std::move(done));
    }

    // `context` no longer waits for `key`: a request nobody else waits for ends.
    void withdraw(const QString &key, const QObject *context)
    {
        if (const std::shared_ptr<Entry> entry = find(normalized(key)); entry && !entry->answer)
            dropIfUnwanted(entry, context);
    }

    void clearRequest(const QString &key)
    {
        const QString k = normalized(key);
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).first == k) {
                dropAt(i);
                return;
            }
        }
    }

    void clear()
    {
        const QStringList keys = this->keys();
        for (const QString &key : keys)
            clearRequest(key);
    }

    // Held keys, oldest first.
    QStringList keys() const
    {
        QStringList out;
        for (const auto &entry : m_entries)
            out.append(entry.first);
        return out;
    }
    bool contains(const QString &key) const { return bool(find(normalized(key))); }

private:
    struct Waiter
    {
        QPointer<QObject> context;
        Deliver done;
    };
    // Deleted later: an answer may be on its way through the context's own call.
    struct LaterDeleter
    {
        void operator()(QObject *object) const { object->deleteLater(); }
    };
    struct Entry
    {
        std::optional<T> answer;
        QList<Waiter> waiters;
        std::unique_ptr<QObject, LaterDeleter> context;
    };

    static QString normalized(const QString &key) { return key.isEmpty() ? kDefaultKey : key; }

    std::shared_ptr<Entry> find(const QString &key) const
    {
        for (const auto &entry : m_entries)
            if (entry.first == key)
                return entry.second;
        return nullptr;
    }

    // A request still running when its key goes is remembered until it ends.
    void dropAt(qsizetype i)
    {
        const auto [key, entry] = m_entries.takeAt(i);
        if (!entry->answer) {
            m_superseded.append({key, entry});
            letGoIfUnwanted(*entry);
        }
    }

    void addWaiter(const std::shared_ptr<Entry> &entry, QObject *context, Deliver done)
    {
        const bool known = std::any_of(entry->waiters.cbegin(), entry->waiters.cend(),
                                       [context](const Waiter &waiter) { return waiter.context.data() == context; });
        entry->waiters.append({QPointer<QObject>(context), std::move(done)});
        if (!context || known)
            return;
        // Bound to the request's context: the watch goes with the request.
        std::weak_ptr<Entry> weak = entry;
        QObject::connect(context, &QObject::destroyed, entry->context.get(), [this, weak](QObject *gone) {
            if (const std::shared_ptr<Entry> e = weak.lock(); e && !e->answer)
                dropIfUnwanted(e, gone);
        });
    }

    // `gone` waits no more; a request nobody else waits for is dropped and
    // let go. A widget still counts as alive while it says it is destroyed.
    void dropIfUnwanted(const std::shared_ptr<Entry> &entry, const QObject *gone)
    {
        entry->waiters.removeIf([gone](const Waiter &waiter) { return !waiter.context || waiter.context.data() == gone; });
        if (!entry->waiters.isEmpty())
            return;
        m_entries.removeIf([&entry](const auto &held) { return held.second == entry; });
        entry->context.reset();
    }

    // A dropped request that nobody waits for any more ends with its context.
    static void letGoIfUnwanted(Entry &entry)
    {
        for (const Waiter &waiter : std::as_const(entry.waiters))
            if (waiter.context)
                return;
        entry.context.reset();
    }

    // `context` asks `key` anew: the dropped requests of the key no longer answer it.
    void forgetSuperseded(const QString &key, const QObject *context)
    {
        for (qsizetype i = m_superseded.size() - 1; i >= 0; --i) {
            const std::shared_ptr<Entry> entry = m_superseded.at(i).second.lock();
            if (!entry || entry->answer) {
                m_superseded.removeAt(i);
                continue;
            }
            if (context && m_superseded.at(i).first == key) {
                entry->waiters.removeIf([context](const Waiter &waiter) { return waiter.context.data() == context; });
                letGoIfUnwanted(*entry);
            }
        }
    }

    void settle(const QString &key, const std::shared_ptr<Entry> &entry, const T &answer)
    {
        entry->answer = answer;
        const QList<Waiter> waiters = std::exchange(entry->waiters, {});
        if (m_keep && !m_keep(answer) && find(key) == entry)
            clearRequest(key);
        for (const Waiter &waiter : waiters)
            if (waiter.context && waiter.done)
                waiter.done(answer);
    }

    KeepRule m_keep;
    QList<std::pair<QString, std::shared_ptr<Entry>>> m_entries;
    QList<std::pair<QString, std::weak_ptr<Entry>>> m_superseded;
};

} // namespace knowledge_base_oijrvm
