#pragma once
// Counts the network adapters that are up: PowerShell's Get-NetAdapter on
// Windows, the interface list of the system elsewhere.
#include <QString>
#include <functional>

class QObject;

namespace network_adapters {

struct CountResult
{
    enum class Status {
        Ok,
        CommandFailed, // the query ran and failed; `errorText` is its error output
        Failed,        // the query could not be run; `errorText` says why
    };
    Status status = Status::Ok;
    int count = 0;
    QString errorText;
};

// `done` is called later on the event loop, and not at all when `context` is
// destroyed first.
void countAdaptersUp(QObject *context, std::function<void(CountResult)> done);

} // namespace network_adapters
