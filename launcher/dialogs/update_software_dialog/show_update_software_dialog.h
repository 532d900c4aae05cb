#pragma once
// Opens the headset content update dialog (375 x 420, not closed by a tap
// outside) for an install script over the window of `context`; `done` runs
// once it has closed, while `context` lives.
#include <QString>
#include <QWidget>
#include <functional>

void showUpdateSoftwareDialog(QWidget *context, const QString &scriptPath, std::function<void()> done = {});
