#pragma once
// Whether this process runs as the system's all-powerful user: on Linux an
// effective user id of 0. Windows has no such user for the web engine to
// refuse, so there it is never true.

bool runsAsRoot();
