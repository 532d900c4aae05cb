#pragma once
// Runs a script in a web page and waits for its result (header only: the
// fixtures library itself does not link the web engine).
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QtTest>

namespace testsupport {

// The script's result, or "<timeout>" when none came within `timeoutMs`.
inline QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs = 10000)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        return QStringLiteral("<timeout>");
    return result;
}

} // namespace testsupport
