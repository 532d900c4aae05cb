#pragma once
// One zone record of this PC on the starting page: picture and title in a
// framed card that lights up with every card of the same zone under the pointer.
// A title longer than its two lines ends in an ellipsis, whole in the tooltip.
#include "launcher/backend/schema/structs/device_struct.h"

#include "launcher/pages/starting_page/tap_card.h"

#include <QWidget>
#include <functional>

class QLabel;
class LocationPicture;

class ZoneCard : public TapCard
{
    Q_OBJECT
public:
    explicit ZoneCard(const DeviceStruct &record, QWidget *parent = nullptr);

    const DeviceStruct &record() const { return m_record; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    QLabel *titleLabel() const { return m_title; }
    LocationPicture *picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    DeviceStruct m_record;
    bool m_highlighted = false;
    LocationPicture *m_picture;
    QLabel *m_title;
};
