#pragma once
// The operating system's modal message box with its sound: MessageBoxW and
// MessageBeep on Windows, a plain-text QMessageBox and the desktop bell elsewhere.
#include <QString>

enum class PlatformAlertKind { Ok, OkCancel, Delete };
// Closed stands for Esc or the window's close button.
enum class PlatformAlertAnswer { Ok, Cancel, Yes, No, Closed };

class MessageBoxPlatform
{
public:
    virtual ~MessageBoxPlatform() = default;
    // Plays the box's sound, shows it modally and gives the button pressed.
    virtual PlatformAlertAnswer show(PlatformAlertKind kind, const QString &title, const QString &text) = 0;
};

// The platform's boxes (message_box_platform_win.cpp / _linux.cpp).
MessageBoxPlatform *createPlatformMessageBox();
