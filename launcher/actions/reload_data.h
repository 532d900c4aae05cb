#pragma once
// The zone records, then the games when they must be reloaded, then the
// versions when they must be reloaded; isDataLoading is false at the end.
#include <QWidget>
#include <functional>

void reloadData(QWidget *context, std::function<void()> done = {});
