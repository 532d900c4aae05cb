#pragma once
// Reads an agent's HTTP request head before Qt's WebSocket handshake does:
// Qt closes a head it refuses without a word, so such a head is answered
// with a status here instead.
#include <QByteArray>

namespace upgrade_request_check {

// 0 for a WebSocket upgrade to `path`, else the status to answer (400 or
// 404). `head` ends before its blank line.
int statusOf(const QByteArray &head, const QByteArray &path);

} // namespace upgrade_request_check
