#pragma once
// How the library shows its dialogs, alerts and snack bars. A dialog covers
// the screen that asks, above its web views (a child layer of that screen,
// not a window of its own): the rest of the window, the side rail too, stays
// in reach, and the dialog goes with its screen. It closes through its own
// controls only. A snack bar spans the window.
#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

namespace knowledge_base_oijrvm {

// Shows `content` in a box of `size` with corners of `cornerRadius`, centred
// over `context`; `done` runs once after it closed, while `context` lives.
// Gives `content`, or none when there was no context to show it over.
QWidget *showLibraryDialog(QWidget *context, QWidget *content, QSize size, double cornerRadius,
                           std::function<void()> done = {});
// Closes the dialog that `inside` sits in; false when it sits in none.
bool closeLibraryDialogOf(const QWidget *inside);
// The contents of the open library dialogs inside `window`.
QList<QWidget *> openLibraryDialogs(const QWidget *window);

// The plain alert "Error" with the text and "Ok" (both English everywhere).
void showKBErrorAlert(QWidget *context, const QString &text, std::function<void()> done = {});
// A message at the bottom of the window for `durationMs`.
void showLibrarySnackBar(QWidget *context, const QString &text, int durationMs, const QColor &background,
                         const QColor &textColor);

// Test seam: while set, the two error dialogs and the snack bar are handed to
// the observer and not shown; the dialogs count as closed at once.
enum class LibraryNotice { ErrorDialog, ErrorAlert, SnackBar };
using LibraryNoticeObserver = std::function<void(LibraryNotice kind, const QString &text)>;
void setLibraryNoticeObserverForTesting(LibraryNoticeObserver observer);
// Hands the notice to that observer: true when one is set, and then the
// notice is not to be shown (a dialog's done runs at once).
bool passToLibraryNoticeObserver(LibraryNotice kind, const QString &text, const std::function<void()> &done = {});

} // namespace knowledge_base_oijrvm
