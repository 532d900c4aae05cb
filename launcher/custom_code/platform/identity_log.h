#pragma once
// Where the identity's sources write their log lines: the caller decides
// (the day log, or a list handed back from a worker thread).
#include <QString>
#include <functional>

using IdentityLog = std::function<void(const QString &)>;
