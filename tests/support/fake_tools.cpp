#include "tests/support/fake_tools.h"

#include <QDir>
#include <QFile>

namespace testsupport {

FakeTools::FakeTools()
    : m_oldPath(qgetenv("PATH"))
{
    // Only the fake folder and the basic system folders: a real tool of the
    // same name elsewhere on PATH must not answer in its place.
    qputenv("PATH", QDir::toNativeSeparators(m_dir.path()).toLocal8Bit() + ":/usr/bin:/bin");
}

FakeTools::~FakeTools()
{
    qputenv("PATH", m_oldPath);
}

void FakeTools::add(const QString &name, const QString &body)
{
    const QString path = QDir(m_dir.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fake tool %s", qPrintable(path));
    const QString log = QDir(m_dir.path()).filePath(QStringLiteral("calls.log"));
    // The logging line comes first, so a call is recorded even when the body fails or never ends.
    file.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n").arg(name, log).toUtf8());
    file.write(body.toUtf8());
    file.write("\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

void FakeTools::addPrinting(const QString &name, const QString &text)
{
    QString quoted = text;
    // Each single quote becomes '\'' (close, escaped quote, reopen), so text like it's survives
    // inside the single-quoted printf argument.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    add(name, QStringLiteral("printf '%s' '%1'").arg(quoted));
}

void FakeTools::addHanging(const QString &name)
{
    // exec replaces the shell with sleep, so killing the tool's process ends the sleep itself.
    add(name, QStringLiteral("exec sleep 60"));
}

void FakeTools::remove(const QString &name)
{
    QFile::remove(QDir(m_dir.path()).filePath(name));
}

QStringList FakeTools::calls() const
{
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FakeTools::clearCalls()
{
    QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("calls.log")));
}

} // namespace testsupport
