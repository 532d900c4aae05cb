/*
 * Lays the combo box edge to edge in the widget, so the widget's fixed size becomes the painted
 * combo's size.
 */
#include "launcher/quorvin/quorvin_drop_down.h"

QuorvinDropDownBase::QuorvinDropDownBase(QWidget *parent) : QWidget(parent), m_combo(new QVStyledComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_combo);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
