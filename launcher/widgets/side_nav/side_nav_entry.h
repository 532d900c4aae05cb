#pragma once
// One navigation entry of the rail: a 56-high rounded row with an icon (an
// icon-font glyph or a small picture), a label and, for the versions entry,
// the count badge. It never shows a press, hover or focus colour.
#include "launcher/quorvin/qv_icon.h"

#include <QAbstractButton>
#include <QString>
#include <optional>

class SideNavEntry : public QAbstractButton
{
    Q_OBJECT
public:
    SideNavEntry(int number, QString labelKey, QString routeName, QWidget *parent = nullptr);

    void setGlyph(const QVIcon &icon);
    // A picture file (SVG) drawn at 24x24 with corners clipped to radius 8.
    void setPicture(const QString &path);

    int number() const { return m_number; }
    QString labelKey() const { return m_labelKey; }
    QString routeName() const { return m_routeName; }

    void setLit(bool lit);
    bool isLit() const { return m_lit; }
    QColor fillColor() const;
    // 1.0 lit, 0.7 otherwise.
    double contentOpacity() const { return m_lit ? 1.0 : 0.7; }

    // The versions badge: none hides it.
    void setBadge(std::optional<int> count, const QColor &fill = {});
    std::optional<int> badgeCount() const { return m_badgeCount; }
    QColor badgeColor() const { return m_badgeColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_number;
    QString m_labelKey;
    QString m_routeName;
    QVIcon m_glyph;
    QString m_picture;
    bool m_lit = false;
    std::optional<int> m_badgeCount;
    QColor m_badgeColor;
};
