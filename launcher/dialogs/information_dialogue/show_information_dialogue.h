#pragma once
// Opens the system information dialog (500 x 560, an outside tap closes it)
// over the window of `context`; done runs when it has closed.
#include <QWidget>
#include <functional>

void showInformationDialogue(QWidget *context, std::function<void()> done = {});
