#pragma once
// Opens the credits dialog over the whole window; only the close button
// closes it. done runs when it has closed.
#include <QWidget>
#include <functional>

void showTitlesDialog(QWidget *context, std::function<void()> done = {});
