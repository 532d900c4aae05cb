/*
 * Pixel checks for UI kit tests. A widget is grabbed into an ARGB32 image, and its colours are
 * compared to expected ones per channel within a tolerance. On a mismatch, QV_COMPARE_COLOR fails
 * the test and names both colours in #AARRGGBB form.
 */
#pragma once
// Pixel checks on grabbed widgets for the UI kit tests.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <QtTest>

namespace uikit {

// The image is converted so pixel reads have one known format.
inline QImage grabImage(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Colours equal within `tolerance` per channel (antialiasing).
inline bool near(const QColor &a, const QColor &b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

inline QString describe(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

} // namespace uikit

// Wrapped in do/while(0) so the macro acts as one statement, even after an if without braces.
// QFAIL returns from the calling function.
#define QV_COMPARE_COLOR(actual, expected, tol)                                                    \
    do {                                                                                           \
        const QColor a_ = (actual), e_ = (expected);                                               \
        if (!uikit::near(a_, e_, tol))                                                             \
            QFAIL(qPrintable(QStringLiteral("colour %1, expected %2").arg(uikit::describe(a_),     \
                                                                       uikit::describe(e_))));     \
    } while (0)
