#pragma once
// Parts of the program that are heavy to map (the web engine) are built as
// modules of their own and loaded on first use, so a start that never needs
// them never pays for them.
#include <QString>

class QObject;

namespace qv {

// The folder modules are looked for in: beside the executable unless a test
// chose another before the first load.
QString moduleFolder();
void setModuleFolder(const QString &folder);

// The file the module `name` is built as inside `folder`.
QString moduleFilePath(const QString &folder, const QString &name);

// Loads the module `name` from `folder` and returns its root object. A file
// that is a link out of `folder`, that users other than its owner may change,
// that belongs to a user other than this one or root, or that sits in a
// folder others may write to, is refused. On failure returns null and sets
// `error` to which file failed and why.
QObject *loadModule(const QString &folder, const QString &name, QString *error);

} // namespace qv
