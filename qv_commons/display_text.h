#pragma once
// Outside text (backend, headsets, files) made fit for a label: cut to a length
// a label lays out at once, and stripped of the bidirectional controls that
// let a name show itself in another order ("Arena\u202Egnp.exe" drawn as
// "Arenaexe.png"). Arabic and Hebrew letters need no controls and read as before.
#include <QString>
#include <QStringView>

namespace qv {

// Lengths in UTF-16 units: a name or title, a card's description or an error
// text, and a Markdown body.
inline constexpr int kNameChars = 200;
inline constexpr int kDescriptionChars = 2000;
inline constexpr int kMarkdownChars = 100000;

// The text cut after maxChars, with an ellipsis after the cut (never inside a
// surrogate pair), without the bidi embedding, override and isolate controls
// and the direction marks, and with other control characters but tab and
// line breaks shown as U+FFFD. Reads at most about maxChars of a longer text.
QString displayText(QStringView text, int maxChars);

// The embedding, override and isolate controls and the direction marks: each
// can reorder what is drawn (and what a log line reads as).
constexpr bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
           || c == 0x061C;
}

// Cards a list builds at most; the rest are left out with one line in the log.
inline constexpr int kListCards = 200;
// "News: 100000 items, the first 200 shown, 99800 left out"
QString leftOutLine(const QString &list, qsizetype total, qsizetype shown);

} // namespace qv
