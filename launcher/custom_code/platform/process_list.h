#pragma once
// Whether a process with a given program name runs on this PC: tasklist on
// Windows, /proc elsewhere.
#include <QString>
#include <functional>

class QObject;

namespace process_list {

struct SearchResult
{
    bool found = false;
    // Set when the process list could not be read at all.
    QString error;
};

// Looks for a running process whose program file name is exactly `imageName`
// (case-sensitive). `done` is called later on the event loop, and not at all
// when `context` is destroyed first.
void findProcessByImageName(const QString &imageName, QObject *context,
                            std::function<void(SearchResult)> done);

} // namespace process_list
