#pragma once
// The code form of the starting page: a glass card with the code field and
// "Activate and Log In", or only the lock-out text; the error line under it.
// The page fills it from its model and runs the press.
#include "launcher/quorvin/qv_async_callback.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QVButtonWidget;
class QVariantAnimation;

class ActivationCodeForm : public QWidget
{
    Q_OBJECT
public:
    explicit ActivationCodeForm(QWidget *parent = nullptr);

    // Texts, lock-out, error line and the button's handler (none = disabled).
    void refresh(bool locked, const QString &errorText, QVAsyncCallback onPressed);

    QLineEdit *field() const { return m_field; }
    QVButtonWidget *button() const { return m_button; }
    QLabel *lockLabel() const { return m_lockLabel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QLabel *titleLabel() const { return m_title; }

private:
    QWidget *m_card;
    QWidget *m_entry;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLineEdit *m_field;
    QVButtonWidget *m_button;
    QLabel *m_lockLabel;
    QLabel *m_errorLabel;
    QVariantAnimation *m_glow;
};
