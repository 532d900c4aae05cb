#pragma once
// Masked text input: a mask of '#' (one digit) and literal characters, such
// as "######" for a six-digit code. Typed and pasted text alike are reduced to
// what the mask allows ("12ab34567" becomes "123456"); nothing else is refused.
#include <QString>
#include <QValidator>

class QLineEdit;

// The text reduced to `mask`: digits fill the '#' places in order, literals
// are put in as soon as a digit follows them.
QString applyInputMask(const QString &text, const QString &mask);

class MaskValidator : public QValidator
{
public:
    MaskValidator(const QString &mask, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

private:
    QString m_mask;
};

// Installs the mask on `field`. No maximum length: that would cut a pasted
// text before its letters are dropped.
void setInputMask(QLineEdit *field, const QString &mask);
