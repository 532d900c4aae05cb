#pragma once
// The native message boxes through which screens report an outcome or ask
// the operator a question. Each call waits until the box is closed; title and
// text are shown as plain text. The questions are true only for OK or Yes.
#include "launcher/custom_code/platform/message_box_platform.h"

#include <QString>
#include <functional>

void showOkPlatformAlert(const QString &title, const QString &text);
bool showOkCancelDialogue(const QString &title, const QString &text);
bool showDeleteDialogue(const QString &title, const QString &text);

// Test seam: while set, every box is answered by the responder instead of
// being shown (no sound either). An empty function restores the real boxes.
using PlatformAlertResponder =
    std::function<PlatformAlertAnswer(PlatformAlertKind kind, const QString &title, const QString &text)>;
void setPlatformAlertResponder(PlatformAlertResponder responder);
