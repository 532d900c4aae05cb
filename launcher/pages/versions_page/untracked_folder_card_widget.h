#pragma once
// A folder under the downloads root that no version of the zone claims: a
// tap on the picture shows it, the cancel button deletes it.
#include <QWidget>
#include <functional>

class QLabel;
class QuorvinIconButton;

class UntrackedFolderCardWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kSize{200, 200};

    UntrackedFolderCardWidget(const QString &name, std::function<void()> onOpen, std::function<void()> onDelete,
                              QWidget *parent = nullptr);

    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    QString name() const { return m_name; }
    QWidget *picture() const { return m_picture; }
    QuorvinIconButton *deleteButton() const { return m_delete; }
    QLabel *nameLabel() const { return m_nameLabel; }

signals:
    void hoverChanged(bool entered);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    bool m_hovered = false;
    QWidget *m_picture;
    QuorvinIconButton *m_delete;
    QLabel *m_nameLabel;
};
