#pragma once
// Plain text wrapped on at most `maxLines` lines, the last one cut with an
// ellipsis; and a layout that places its items in rows that wrap.
#include "qv_theme/quorvin_theme.h"

#include <QLayout>
#include <QList>
#include <QWidget>

namespace knowledge_base_oijrvm {

class ElidedText : public QWidget
{
    Q_OBJECT
public:
    explicit ElidedText(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    // The lines shown at `width`, the last one elided when text is left over.
    QStringList linesAt(int width) const;

    QString m_text;
    // The last width's lines: a layout asks for the height of a long tree's
    // every title at each pass, and a paint asks again.
    mutable int m_linesWidth = -1;
    mutable QStringList m_lines;
    QColor m_color = QuorvinTheme::of().info;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_maxLines;
};

class FlowLayout : public QLayout
{
public:
    FlowLayout(QWidget *parent, int spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;

private:
    int arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace knowledge_base_oijrvm
