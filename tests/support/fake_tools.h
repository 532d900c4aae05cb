#pragma once
// Small fake command-line tools for tests: shell scripts in a temporary folder
// that is put first on PATH while the object lives. Each run of a tool is
// appended to calls.log in that folder ("<name> <arguments>").
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class FakeTools
{
public:
    FakeTools();
    ~FakeTools();
    FakeTools(const FakeTools &) = delete;
    FakeTools &operator=(const FakeTools &) = delete;

    // Writes an executable /bin/sh script; body runs after the call is logged.
    void add(const QString &name, const QString &body);
    // A tool that prints text (exactly, via printf %s) and exits 0.
    void addPrinting(const QString &name, const QString &text);
    // A tool that never ends (until it is killed).
    void addHanging(const QString &name);
    void remove(const QString &name);

    QString folder() const { return m_dir.path(); }
    // Lines of calls.log, oldest first.
    QStringList calls() const;
    void clearCalls();

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

} // namespace testsupport
