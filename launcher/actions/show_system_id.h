#pragma once
// Opens the System ID panel in a modal dialog over the window; done runs
// when the dialog has closed.
#include <QWidget>
#include <functional>

void showSystemID(QWidget *context, std::function<void()> done = {});
