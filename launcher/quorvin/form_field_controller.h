#pragma once
// The value of a drop-down or other form field, with a way back to its
// initial value. Setting a different value notifies; the same value does not.
#include <QObject>
#include <optional>

class FormFieldNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void valueChanged();
};

template<class T>
class FormFieldController : public FormFieldNotifier
{
public:
    explicit FormFieldController(std::optional<T> initialValue = std::nullopt, QObject *parent = nullptr)
        : FormFieldNotifier(parent), m_initialValue(initialValue), m_value(initialValue)
    {
    }

    const std::optional<T> &initialValue() const { return m_initialValue; }
    const std::optional<T> &value() const { return m_value; }
    void setValue(const std::optional<T> &value)
    {
        if (m_value == value)
            return;
        m_value = value;
        emit valueChanged();
    }
    void reset() { setValue(m_initialValue); }

private:
    std::optional<T> m_initialValue;
    std::optional<T> m_value;
};
