/*
 * Shows a QMessageBox over the active window with the icon and buttons of each kind, then turns
 * the button pressed back into a PlatformAlertAnswer. The bell sounds before the box appears.
 */
#include "launcher/custom_code/platform/message_box_platform.h"

#include <QApplication>
#include <QMessageBox>

namespace {
class QtMessageBox : public MessageBoxPlatform
{
public:
    PlatformAlertAnswer show(PlatformAlertKind kind, const QString &title, const QString &text) override
    {
        // The desktop has one bell; it stands for the default and the exclamation sound.
        QApplication::beep();
        // With no active window the box has no parent and stands on its own.
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        box.setText(text);
        // Texts may come from the backend: never let them be read as markup.
        box.setTextFormat(Qt::PlainText);
        // Every window of the application stays blocked until the box is answered.
        box.setWindowModality(Qt::ApplicationModal);
        switch (kind) {
        case PlatformAlertKind::Ok:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case PlatformAlertKind::OkCancel:
            box.setIcon(QMessageBox::NoIcon);
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            // Esc gives Cancel here, not Closed.
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case PlatformAlertKind::Delete:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Esc on a delete question counts as No.
            box.setEscapeButton(QMessageBox::No);
            break;
        }
        // exec gives the standard button pressed; any other value gives Closed.
        switch (box.exec()) {
        case QMessageBox::Ok:
            return PlatformAlertAnswer::Ok;
        case QMessageBox::Cancel:
            return PlatformAlertAnswer::Cancel;
        case QMessageBox::Yes:
            return PlatformAlertAnswer::Yes;
        case QMessageBox::No:
            return PlatformAlertAnswer::No;
        default:
            return PlatformAlertAnswer::Closed;
        }
    }
};
} // namespace

MessageBoxPlatform *createPlatformMessageBox()
{
    return new QtMessageBox;
}
