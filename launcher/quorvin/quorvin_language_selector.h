#pragma once
// The drop-down with which the operator picks the launcher's language: the
// offered languages by their native names, always in the list's order.
#include "launcher/quorvin/qv_styled_combo_box.h"
#include "qv_theme/quorvin_theme.h"

#include <functional>

struct Language
{
    QString name;    // the language's name in that language
    QString isoCode; // its locale text ("zh_Hans")

    static Language fromMap(const QVariantMap &map);
};

class QuorvinLanguageSelector : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        double width = 200;
        double height = 40;
        QString currentLanguage; // "" selects nothing
        QStringList languages;
        std::function<void(const QString &)> onChanged;
        QColor backgroundColor = QuorvinTheme::of().simon2;
        QColor borderColor = Qt::transparent;
        double borderRadius = 12;
        QVTextStyle textStyle;
    };

    explicit QuorvinLanguageSelector(Params params, QWidget *parent = nullptr);
    void setParams(Params params);

    // The languages the picker can name, in list order ("isoCode", "name").
    static const QList<QVariantMap> &defaultLanguagesList();
    // The entries of the list whose code is among `codes`, in list order.
    static QList<Language> languageMap(const QStringList &codes);

    QVStyledComboBox *comboBox() const { return m_combo; }
    // The codes of the menu's items, in menu order.
    QStringList itemCodes() const;

private:
    void rebuild();

    Params m_params;
    QVStyledComboBox *m_combo;
};
