#pragma once
// Opens the text dialog at 95 % of the window of `context`, closed also by a
// tap outside it; `done` runs once it has closed, while `context` lives.
#include <QString>
#include <QWidget>
#include <functional>

void showChangeLogDialog(QWidget *context, const QString &title, const QString &markdown,
                         std::function<void()> done = {});
