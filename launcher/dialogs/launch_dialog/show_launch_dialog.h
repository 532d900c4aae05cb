#pragma once
// Opens the launch dialog (300 x 300, a tap outside closes it) over the window
// of `context`; `done` runs once it has closed, only while `context` lives;
// `started` gets the program's job once it runs.
#include <QString>
#include <functional>

class ProcessJob;
class QWidget;

void showLaunchDialog(QWidget *context, const QString &title, const QString &processPath,
                      const QString &processArguments, std::function<void()> done = {},
                      std::function<void(ProcessJob *)> started = {});
