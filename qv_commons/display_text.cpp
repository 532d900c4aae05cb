/*
 * Copies outside text unit by unit into a label-sized string: bidi controls are dropped, other C0
 * and C1 controls but tab and line breaks become U+FFFD, and reading stops once maxChars units are
 * out, with an ellipsis when text remained.
 */
#include "qv_commons/display_text.h"

namespace qv {

namespace {

enum class Kind { Keep, Drop, Replace };

Kind kindOf(char16_t c)
{
    if (isBidiControl(c))
        return Kind::Drop;
    if (c == u'\t' || c == u'\n' || c == u'\r')
        return Kind::Keep;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return Kind::Replace;
    return Kind::Keep;
}

} // namespace

QString displayText(QStringView text, int maxChars)
{
    maxChars = qMax(1, maxChars);
    QString out;
    out.reserve(qMin<qsizetype>(text.size(), maxChars) + 1);
    qsizetype i = 0;
    for (; i < text.size() && out.size() < maxChars; ++i) {
        const char16_t c = text[i].unicode();
        switch (kindOf(c)) {
        case Kind::Keep:
            out.append(QChar(c));
            break;
        case Kind::Replace:
            out.append(QChar(QChar::ReplacementCharacter));
            break;
        case Kind::Drop:
            break;
        }
    }
    // Only dropped characters left: nothing was cut.
    while (i < text.size() && kindOf(text[i].unicode()) == Kind::Drop)
        ++i;
    if (i < text.size()) {
        // A high surrogate at the end lost its low half to the cut; it goes, so the ellipsis never
        // follows half a pair.
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        out.append(QChar(0x2026));
    }
    return out;
}

QString leftOutLine(const QString &list, qsizetype total, qsizetype shown)
{
    return QStringLiteral("%1: %2 items, the first %3 shown, %4 left out")
        .arg(list)
        .arg(total)
        .arg(shown)
        .arg(total - shown);
}

} // namespace qv
