#pragma once
// What the data actions share: a long-lived object their backend answers are
// bound to (an action finishes its app-state work even when the screen that
// started it closes), and the language of the calling screen.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace data_actions {
QObject *actionContext();
QString languageOf(const QWidget *context);
// Runs done only while the screen still exists.
std::function<void()> guarded(QWidget *context, std::function<void()> done);

// The actions themselves: completed always runs, screen may be gone by then.
void runGetDevice(QPointer<QWidget> screen, std::function<void()> completed);
void runGetVersions(QPointer<QWidget> screen, std::function<void(bool ok)> completed);
}
