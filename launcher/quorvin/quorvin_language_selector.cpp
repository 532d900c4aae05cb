/*
 * Language picker: the fixed list of offered languages is filtered by the codes in Params, each
 * item carrying its code as data, and a user pick hands that code to onChanged. rebuild restyles
 * and refills the combo on construction and on every setParams, selecting the current language by
 * its code.
 */
#include "launcher/quorvin/quorvin_language_selector.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>

Language Language::fromMap(const QVariantMap &map)
{
    // A missing key gives an empty name or code.
    return {map.value(QStringLiteral("name")).toString(), map.value(QStringLiteral("isoCode")).toString()};
}

const QList<QVariantMap> &QuorvinLanguageSelector::defaultLanguagesList()
{
    // Ordered by the languages' English names. Only offered languages are
    // ever shown, so the list holds just the launcher's six.
    static const QList<QVariantMap> list = [] {
        const auto entry = [](const char *code, const QString &name) {
            return QVariantMap{{QStringLiteral("isoCode"), QString::fromLatin1(code)},
                               {QStringLiteral("name"), name}};
        };
        return QList<QVariantMap>{
            entry("zh_Hans", QStringLiteral("中文 (简体)")),
            entry("en", QStringLiteral("English")),
            entry("de", QStringLiteral("Deutsch")),
            entry("pt", QStringLiteral("Português")),
            entry("ru", QStringLiteral("Русский")),
            entry("es", QStringLiteral("Español")),
        };
    }();
    return list;
}

QList<Language> QuorvinLanguageSelector::languageMap(const QStringList &codes)
{
    // Walks the fixed list rather than codes, so order is the list's and unknown or repeated codes
    // add nothing: codes "es", "en", "xx" give English then Español.
    QList<Language> result;
    for (const QVariantMap &m : defaultLanguagesList())
        if (codes.contains(m.value(QStringLiteral("isoCode")).toString()))
            result << Language::fromMap(m);
    return result;
}

QuorvinLanguageSelector::QuorvinLanguageSelector(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_combo(new QVStyledComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_combo);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        // An index of -1 gives no item data and so an empty code; either way nothing is reported.
        const QString code = m_combo->itemData(index).toString();
        if (index >= 0 && !code.isEmpty() && m_params.onChanged)
            m_params.onChanged(code);
    });
    rebuild();
}

void QuorvinLanguageSelector::setParams(Params params)
{
    m_params = std::move(params);
    rebuild();
}

QStringList QuorvinLanguageSelector::itemCodes() const
{
    QStringList codes;
    for (int i = 0; i < m_combo->count(); ++i)
        codes << m_combo->itemData(i).toString();
    return codes;
}

void QuorvinLanguageSelector::rebuild()
{
    // Width and height are rounded and floored at 0.
    setFixedSize(qMax(0, qRound(m_params.width)), qMax(0, qRound(m_params.height)));
    QVComboLook look;
    look.fillColor = m_params.backgroundColor;
    look.borderColor = m_params.borderColor;
    look.borderWidth = 0;
    look.borderRadius = m_params.borderRadius;
    look.menuRadius = m_params.borderRadius;
    look.textStyle = m_params.textStyle;
    // Fixed 15-pixel side margins for both the closed box and the menu items.
    look.margin = QMarginsF(15, 0, 15, 0);
    look.itemMargin = QMarginsF(15, 0, 15, 0);
    look.arrow = QVIcon::material(0xe5c5, 24, QuorvinTheme::of().secondaryText); // arrow_drop_down
    look.centred = true; // the closed picker shows the language in the middle of its box
    m_combo->setLook(look);

    // Combo signals are held back while the items are cleared and refilled.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (const Language &l : languageMap(m_params.languages))
        m_combo->addItem(l.name, l.isoCode);
    // findData gives -1 when the current language is not among the offered ones, so the box then
    // shows no selection, as with an empty code.
    m_combo->setCurrentIndex(m_params.currentLanguage.isEmpty() ? -1
                                                                 : m_combo->findData(m_params.currentLanguage));
}
