#pragma once
// Runs the last action handed in for a key once the key has been quiet for
// its delay (a search field's text, a PIN form's input). Owned by a context
// object: nothing runs after the owner is gone.
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;

class KeyedDebouncer : public QObject
{
public:
    explicit KeyedDebouncer(QObject *owner) : QObject(owner) {}

    void run(const QString &key, int delayMs, std::function<void()> action);
    void cancel(const QString &key);
    void cancelAll();
    bool isPending(const QString &key) const;

private:
    struct Pending
    {
        QTimer *timer = nullptr;
        std::function<void()> action;
    };
    QHash<QString, Pending> m_pending;
};
