#pragma once
// Rows that give a file to another user need root. A plain run skips them
// inside a passing test; qv_add_test's AS_ROOT runs them again as an entry of
// their own, whose process tells CTest "skipped" (77) when it cannot.
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace testsupport {

// Why this process cannot give a file to "nobody"; empty when it can.
inline QString cannotGiveFilesAway()
{
    if (::geteuid() != 0)
        return QStringLiteral("giving a file to another user needs root (the \"as root\" entry runs it)");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        return QStringLiteral("this machine has no user \"nobody\"");
    return {};
}

} // namespace testsupport

// Before the test object: the "as root" entry of a process that cannot run
// its rows ends as skipped. The entry runs few rows, so no count of failures
// reaches 77.
#define QV_SKIP_ROOT_ROWS_ENTRY_UNLESS_ROOT                                                                       \
    if (qEnvironmentVariableIsSet("QV_TEST_ROOT_ROWS")) {                                                         \
        if (const QString why = testsupport::cannotGiveFilesAway(); !why.isEmpty()) {                             \
            qInfo().noquote() << "Skipped:" << why;                                                               \
            return 77;                                                                                            \
        }                                                                                                         \
    }

#define QV_TEST_MAIN_WITH_ROOT_ROWS(TestObject)                                                                   \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP() QV_SKIP_ROOT_ROWS_ENTRY_UNLESS_ROOT)
#define QV_TEST_GUILESS_MAIN_WITH_ROOT_ROWS(TestObject)                                                           \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication) QV_SKIP_ROOT_ROWS_ENTRY_UNLESS_ROOT)
