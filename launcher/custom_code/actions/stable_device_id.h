#pragma once
// The PC's stable identifier: read from "machine_id.txt" in the application
// data folder, or derived once from the hardware (then the operating system's
// machine id) and kept in that file, so it never changes once chosen.
// Its SHA-256 is sent to the backend as device_hash (start-up stores it in
// QVAppState::systemID).
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class HardwareIdentity;

// The raw identifier, or none when no source gives a valid one. Blocks while
// the hardware is queried (only when the file is missing or invalid).
std::optional<QString> getStableDeviceID();
// The same on a worker thread; done runs on context's thread, and is dropped
// when context is gone first. Log lines are written on the caller's thread.
void getStableDeviceIDAsync(QObject *context, std::function<void(std::optional<QString>)> done);

// 64 lower-case hex digits of the SHA-256 of the text's UTF-8 bytes.
QString calculateSHA256(const QString &text);
// The operating system's machine id, braces removed; none when unavailable.
std::optional<QString> getUniqueSystemId();

namespace stable_device_id {
// "machine_id.txt" in the application data folder (created owner-only when
// missing).
QString persistedIdFile();
// Not none and not empty once blanks, ":" and "-" are removed.
bool looksValid(const std::optional<QString> &id);
// Serials in log lines: all but the last four characters of each value hidden.
QString maskSerials(const QString &joined);
// Test seam: the hardware source (the platform's when null).
void setHardwareIdentity(HardwareIdentity *identity);
}
