#pragma once
// Runs a program of a game version (start and stop scripts, the admin client,
// the install script) and streams its output to the caller.
#include <QString>
#include <functional>

class QObject;

using ProcessTextCallback = std::function<void(const QString &text)>;

// Starts `path` directly with `arguments` split at every single blank (the
// empty text gives no arguments), in the launcher's working directory.
// onOutput gets each chunk of standard output trimmed, and each chunk of
// standard error as "ERROR: " plus the trimmed chunk. `done` gets the exit
// code once the program has ended and its last output was delivered; a crash
// gives -1. When the program cannot be started, onError gets "Error: ", the
// program's path and the reason, then `done` gets -1. Nothing is delivered
// once `context` is gone; the program itself is never killed by the launcher.
void launchProcess(const QString &path, const QString &arguments, QObject *context,
                   ProcessTextCallback onOutput, ProcessTextCallback onError,
                   std::function<void(int exitCode)> done);
