#pragma once
// The builder's single-choice drop-down, bound to a form-field controller the
// screen's model owns: it shows the chosen option's label or the hint, writes
// a pick into the controller and reports every change of the controller.
#include "launcher/quorvin/form_field_controller.h"
#include "launcher/quorvin/qv_styled_combo_box.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <map>
#include <type_traits>

template<class T>
QString dropDownOptionText(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(value);
    else
        return QVariant::fromValue(value).toString();
}

// The non-template part: the box and its painted combo.
class QuorvinDropDownBase : public QWidget
{
    Q_OBJECT
public:
    explicit QuorvinDropDownBase(QWidget *parent = nullptr);
    QVStyledComboBox *comboBox() const { return m_combo; }
    QString shownText() const { return m_combo->shownText(); }
    bool showsHint() const { return m_combo->showsHint(); }

protected:
    QVStyledComboBox *m_combo;
};

template<class T>
class QuorvinDropDown : public QuorvinDropDownBase
{
public:
    struct Params
    {
        FormFieldController<T> *controller = nullptr;
        std::optional<QString> hintText;
        QList<T> options;
        QStringList optionLabels;
        std::function<void(const std::optional<T> &)> onChanged;
        QVIcon icon;
        double width = 200;
        double height = 40;
        QColor fillColor = QuorvinTheme::of().lionel;
        QVTextStyle textStyle;
        double elevation = 2;
        double borderWidth = 0;
        double borderRadius = 12;
        QColor borderColor = Qt::transparent;
        QMarginsF margin{12, 0, 0, 0};
        // Each menu item shows the label of its own position, so equal options
        // (two zone records of one code) keep their own titles.
        bool labelPerItem = false;
        // The position the box shows while the held value is the option there
        // (which of two equal options is the stored one); else the first.
        qsizetype heldPosition = -1;
    };

    explicit QuorvinDropDown(Params params, QWidget *parent = nullptr)
        : QuorvinDropDownBase(parent), m_params(std::move(params)), m_controller(m_params.controller)
    {
        if (m_controller)
            QObject::connect(m_controller, &FormFieldNotifier::valueChanged, this, [this] {
                refresh();
                if (m_params.onChanged)
                    m_params.onChanged(m_controller->value());
            });
        QObject::connect(m_combo, &QComboBox::activated, this, [this](int index) {
            if (!m_controller || index < 0 || index >= m_params.options.size())
                return;
            // The held value picked again (another of two equal options)
            // changes nothing, so the box goes back to the held item.
            if (m_controller->value() == m_params.options[index])
                refresh();
            else
                m_controller->setValue(m_params.options[index]);
        });
        refresh();
    }

    // Rebuild with new parameters; the controller stays the one given first.
    void setParams(Params params)
    {
        params.controller = m_params.controller;
        m_params = std::move(params);
        refresh();
    }
    const Params &params() const { return m_params; }

    // The controller's value when it is one of the options, else none.
    std::optional<T> currentValue() const
    {
        if (!m_controller || !m_controller->value() || !m_params.options.contains(*m_controller->value()))
            return std::nullopt;
        return m_controller->value();
    }

    // Label of each option: by position, else the option's text; the later of
    // two equal options gives the label.
    QString labelOf(const T &option) const
    {
        QString label;
        for (qsizetype i = 0; i < m_params.options.size(); ++i)
            if (m_params.options[i] == option)
                label = i < m_params.optionLabels.size() ? m_params.optionLabels[i]
                                                         : dropDownOptionText(option);
        return label;
    }

    void refresh()
    {
        QVComboLook look;
        look.fillColor = m_params.fillColor;
        look.borderColor = m_params.borderColor;
        look.borderWidth = m_params.borderWidth;
        look.borderRadius = m_params.borderRadius;
        look.textStyle = m_params.textStyle;
        look.margin = m_params.margin;
        look.itemMargin = QMarginsF(m_params.margin.left(), 0, m_params.margin.right(), 0);
        look.itemHeight = 48;
        look.menuRadius = 4;
        look.arrow = m_params.icon;
        m_combo->setLook(look);
        setFixedSize(qMax(0, qRound(m_params.width)), qMax(0, qRound(m_params.height)));

        const QSignalBlocker block(m_combo);
        m_combo->clear();
        for (qsizetype i = 0; i < m_params.options.size(); ++i) {
            const T &option = m_params.options[i];
            const bool own = m_params.labelPerItem && i < m_params.optionLabels.size();
            m_combo->addItem(own ? m_params.optionLabels[i] : labelOf(option));
        }
        m_combo->setHint(m_params.hintText.value_or(QString()));
        const std::optional<T> current = currentValue();
        qsizetype shown = current ? m_params.options.indexOf(*current) : -1;
        if (current && m_params.heldPosition >= 0 && m_params.heldPosition < m_params.options.size()
            && m_params.options[m_params.heldPosition] == *current)
            shown = m_params.heldPosition;
        m_combo->setCurrentIndex(int(shown));
        m_combo->update();
    }

private:
    Params m_params;
    QPointer<FormFieldController<T>> m_controller;
};
