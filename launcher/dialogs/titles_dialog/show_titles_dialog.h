#pragma once
// Opens the credits over the whole window; only its close button closes it.
// `done` runs once it has closed, while `context` lives.
#include <QWidget>
#include <functional>

void showTitlesDialog(QWidget *context, std::function<void()> done = {});
