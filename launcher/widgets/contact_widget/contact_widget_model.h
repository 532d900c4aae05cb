#pragma once
// Model of the contact panel: the tile under the pointer (0 none,
// 1 WhatsApp, 2 Telegram, 3 VKontakte).
#include "qv_commons/quorvin_model.h"

class ContactWidgetModel : public QuorvinModel
{
public:
    int hoveredCardIndex = 0;
};
