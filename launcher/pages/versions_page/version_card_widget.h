#pragma once
// One version of the zone on the versions page: title, release date, sync
// mark, change log preview with its info button, and "Open". Its look follows
// three marks: current, viewed and hovered.
#include "launcher/backend/schema/structs/version_struct.h"

#include <QWidget>
#include <functional>

class QLabel;
class QVButtonWidget;
class QVTextLabel;
class QVIconWidget;
class QuorvinIconButton;

class VersionCardWidget : public QWidget
{
    Q_OBJECT
public:
    struct Marks
    {
        bool current = false;
        bool viewed = false;
        bool hovered = false;
        bool operator==(const Marks &) const = default;
    };
    static constexpr QSize kSize{375, 302};

    VersionCardWidget(const VersionStruct &version, std::function<void()> onOpen, std::function<void()> onInfo,
                      QWidget *parent = nullptr);

    void setMarks(const Marks &marks);
    void setTexts(const QString &changelogLabel, const QString &openLabel);
    const Marks &marks() const { return m_marks; }
    const VersionStruct &version() const { return m_version; }

    QVTextLabel *titleLabel() const { return m_title; }
    QLabel *dateLabel() const { return m_date; }
    QLabel *changelogPreview() const { return m_changelog; }
    QVIconWidget *syncIcon() const { return m_syncIcon; }
    QuorvinIconButton *infoButton() const { return m_info; }
    QVButtonWidget *openButton() const { return m_open; }
    QColor borderColor() const;
    double borderWidth() const { return m_marks.current ? 4 : 3; }

signals:
    void hoverChanged(bool entered);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Its border, fill or texts changed: the shadow is made again.
    void shapesChanged();

    VersionStruct m_version;
    Marks m_marks;
    QVTextLabel *m_title;
    QLabel *m_date;
    QLabel *m_changelogLabel;
    QLabel *m_changelog;
    QVIconWidget *m_syncIcon;
    QuorvinIconButton *m_info;
    QVButtonWidget *m_open;
};
