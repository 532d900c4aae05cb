/*
 * Reduces text to a digit mask, and a validator applies that reduction to a line edit on every
 * change, keeping the cursor after the same typed characters.
 */
#include "qv_commons/masked_input.h"

#include <QLineEdit>

QString applyInputMask(const QString &text, const QString &mask)
{
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    QString out;
    qsizetype m = 0;
    for (const QChar c : text) {
        if (m >= mask.size())
            break;
        // For example, mask "###-###" and text "1234" put '-' before the '4', giving "123-4"; a
        // typed '-' there is kept as the literal itself.
        if (mask.at(m) != u'#') {
            if (c == mask.at(m)) {
                out += c;
                ++m;
                continue;
            }
            if (!isDigit(c))
                continue;
            // A digit where the mask has literals: put them in first.
            while (m < mask.size() && mask.at(m) != u'#')
                out += mask.at(m++);
            if (m >= mask.size())
                break;
        }
        if (isDigit(c)) {
            out += c;
            ++m;
        }
    }
    return out;
}

MaskValidator::MaskValidator(const QString &mask, QObject *parent) : QValidator(parent), m_mask(mask) {}

QValidator::State MaskValidator::validate(QString &input, int &pos) const
{
    const QString before = input.left(pos);
    const QString masked = applyInputMask(input, m_mask);
    if (masked != input) {
        // The cursor goes to the end of the masked text that was before it, so inserted literals
        // and dropped letters move it with the text.
        pos = int(applyInputMask(before, m_mask).size());
        input = masked;
    }
    // Nothing is ever refused: the input is already rewritten to what the mask allows.
    return Acceptable;
}

void setInputMask(QLineEdit *field, const QString &mask)
{
    field->setValidator(new MaskValidator(mask, field));
}
