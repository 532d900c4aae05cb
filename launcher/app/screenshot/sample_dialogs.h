#pragma once
// Sample dialogs for `make screenshot DIALOG=<name>`: each opener shows its
// dialog over the page on screen, with made-up data where it needs some.
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

using SampleDialogOpener = std::function<void(QWidget *pageHost)>;

const QMap<QString, SampleDialogOpener> &sampleDialogs();
