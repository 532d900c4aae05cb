/*
 * Builds a MessageBoxW style from the kind and plays the matching beep before the box shows.
 * MB_TASKMODAL blocks the thread's windows. The active Qt window, when there is one, becomes the
 * owner, and the returned button id is turned back into a PlatformAlertAnswer.
 */
#include "launcher/custom_code/platform/message_box_platform.h"

#include <QApplication>
#include <QWidget>
#include <windows.h>

namespace {
class WindowsMessageBox : public MessageBoxPlatform
{
public:
    PlatformAlertAnswer show(PlatformAlertKind kind, const QString &title, const QString &text) override
    {
        UINT style = MB_TASKMODAL;
        switch (kind) {
        case PlatformAlertKind::Ok:
            MessageBeep(MB_OK);
            style |= MB_OK | MB_ICONINFORMATION;
            break;
        case PlatformAlertKind::OkCancel:
            // The OK / Cancel box gets the exclamation sound but no icon.
            MessageBeep(MB_ICONEXCLAMATION);
            style |= MB_OKCANCEL;
            break;
        case PlatformAlertKind::Delete:
            MessageBeep(MB_ICONEXCLAMATION);
            style |= MB_YESNO | MB_ICONWARNING;
            break;
        }
        HWND owner = nullptr;
        // Asking for winId gives the widget a native handle if it had none.
        if (QWidget *window = QApplication::activeWindow())
            owner = reinterpret_cast<HWND>(window->winId());
        const int pressed = MessageBoxW(owner, reinterpret_cast<LPCWSTR>(text.utf16()),
                                        reinterpret_cast<LPCWSTR>(title.utf16()), style);
        switch (pressed) {
        case IDOK:
            return PlatformAlertAnswer::Ok;
        case IDCANCEL:
            // Esc on an OK / Cancel box also gives IDCANCEL.
            return PlatformAlertAnswer::Cancel;
        case IDYES:
            return PlatformAlertAnswer::Yes;
        case IDNO:
            return PlatformAlertAnswer::No;
        // Covers 0, which MessageBoxW returns when it fails.
        default:
            return PlatformAlertAnswer::Closed;
        }
    }
};
} // namespace

MessageBoxPlatform *createPlatformMessageBox()
{
    return new WindowsMessageBox;
}
