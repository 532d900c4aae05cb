/*
 * Draws one headset slot as a rounded card and fills its labels from a DeviceInfoStruct plus four
 * texts that the page supplies. setDevice and setTexts store their input and, only when something
 * changed, call showTexts. showTexts rewrites every label, chooses which groups are visible and
 * dims the content of a slot without data. paintEvent then draws the background, a shadow for live
 * slots and the optional border. Each text label is an ElidedLabel that keeps its full text apart
 * from the cut one it shows, so the *Text readers return whole texts.
 */
#include "launcher/pages/devices_page/device_slot_card.h"

#include "launcher/pages/devices_page/battery_gauge.h"
#include "launcher/quorvin/hover_tracker.h"
#include "launcher/quorvin/qv_icon.h"
#include "qv_commons/display_text.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/quorvin_theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// A one-line plain-text label that ends in an ellipsis where it has no room,
// so no report can push the card's other parts away.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget *parent = nullptr) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Stores the flattened text as both the full text and the tooltip, then cuts what is shown to
    // the current width. Any control character or Unicode line or paragraph separator becomes a
    // space after qv::displayText has run.
    void setFullText(const QString &text)
    {
        // Line breaks and tabs of a report would break the one-line card.
        QString flat = qv::displayText(text, qv::kNameChars);
        for (QChar &c : flat) {
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = u' ';
        }
        m_full = flat;
        setToolTip(flat.size() > 0 ? flat : QString());
        elide();
    }
    const QString &fullText() const { return m_full; }
    // Asks for the whole text's width plus 2 px, but at most 400, so a layout offers room up to
    // that; a 520 px title asks for 400 and is elided there.
    QSize sizeHint() const override
    {
        return {qMin(fontMetrics().horizontalAdvance(m_full) + 2, 400), fontMetrics().height()};
    }
    // A zero minimum width lets the layout squeeze the label to nothing, with elision taking over
    // instead of the card growing.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    // Each resize elides again from m_full, so widening the card brings back text that was cut
    // before.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(0, width()))); }
    QString m_full;
};

// Every text label of the card is built here; fullText and setFullText below cast to ElidedLabel,
// so they hold only for labels made by this function.
ElidedLabel *makeLabel(QWidget *parent, const QVTextStyle &style)
{
    auto *label = new ElidedLabel(parent);
    style.applyTo(label);
    return label;
}

QString fullText(const QLabel *label)
{
    return static_cast<const ElidedLabel *>(label)->fullText();
}

void setFullText(QLabel *label, const QString &text)
{
    static_cast<ElidedLabel *>(label)->setFullText(text);
}

} // namespace

DeviceSlotCard::DeviceSlotCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deviceSlotCard"));
    setAttribute(Qt::WA_Hover);
    // Leaving always emits left, but entering emits hovered only for a slot with data, so an empty
    // slot never becomes the page's hovered card.
    connect(new HoverTracker(this), &HoverTracker::hoverChanged, this, [this](bool inside) {
        if (!inside)
            emit left();
        else if (hasData())
            emit hovered(number());
    });
    const LightModeTheme theme = QuorvinTheme::of(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    // The opacity effect sits on m_content, not on the card, so dimming an empty slot leaves the
    // background, shadow and border that paintEvent draws at full strength.
    m_opacity = new QGraphicsOpacityEffect(m_content);
    m_content->setGraphicsEffect(m_opacity);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    m_number = makeLabel(m_content, QuorvinTheme::of().textStyle(16, 400, theme.primaryText));
    m_number->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_title = makeLabel(m_content, QuorvinTheme::of().textStyle(16, 400, theme.primaryText));
    m_activeApp = makeLabel(m_content, QuorvinTheme::of().textStyle(14, 600, theme.tertiary));
    m_activeApp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    first->addWidget(m_number);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    first->addWidget(m_title, 1);
    first->addWidget(m_activeApp);

    // The offline group and the live group share the end of the first row; showTexts shows exactly
    // one of them, chosen by hasData.
    m_offlineGroup = new QWidget(m_content);
    auto *offline = new QHBoxLayout(m_offlineGroup);
    offline->setContentsMargins(0, 0, 0, 0);
    offline->setSpacing(4);
    m_offline = makeLabel(m_offlineGroup, QuorvinTheme::of().textStyle(14, 600, theme.error));
    m_offline->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    offline->addWidget(m_offline);
    offline->addWidget(new QVIconWidget(QVIcon::fontAwesomeSolid(0xF127, 14, theme.error), m_offlineGroup));
    first->addWidget(m_offlineGroup);

    m_liveGroup = new QWidget(m_content);
    auto *live = new QHBoxLayout(m_liveGroup);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(4);
    live->addWidget(new QVIconWidget(QVIcon::fontAwesomeSolid(0xF76B, 18, QuorvinTheme::of().info), m_liveGroup));
    m_temperature = makeLabel(m_liveGroup, theme.bodyMedium());
    m_temperature->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    live->addWidget(m_temperature);
    live->addSpacing(8);
    m_battery = new BatteryGauge(m_liveGroup);
    live->addWidget(m_battery);
    m_batteryLevel = makeLabel(m_liveGroup, theme.bodyMedium());
    m_batteryLevel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    live->addWidget(m_batteryLevel);
    first->addWidget(m_liveGroup);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    auto *image = new QLabel(m_content);
    image->setTextFormat(Qt::PlainText);
    const QPixmap headset(QStringLiteral(":/assets/images/headset.png"));
    // The pixmap is scaled to 24 px times the device pixel ratio and shown scaled in a 24 px
    // logical box, so it stays sharp on high-DPI screens. Its width keeps the image's aspect: a
    // 48×32 image gets 36 px, and qMax avoids a division by zero when the image did not load.
    image->setPixmap(headset.scaledToHeight(24 * devicePixelRatioF(), Qt::SmoothTransformation));
    image->setFixedSize(qRound(24.0 * headset.width() / qMax(1, headset.height())), 24);
    image->setScaledContents(true);
    second->addWidget(image);
    m_system = makeLabel(m_content, theme.bodyMedium());
    second->addWidget(m_system);
    second->addSpacing(4);
    m_memory = makeLabel(m_content, theme.bodyMedium());
    // The memory label takes the second row's spare width (stretch 1), which pushes the
    // last-update pair to the right edge.
    m_memory->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    second->addWidget(m_memory, 1);
    m_lastUpdateLabel = makeLabel(m_content, QuorvinTheme::of().textStyle(12, 400, theme.secondaryText));
    m_lastUpdateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lastUpdateLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    second->addWidget(m_lastUpdateLabel);
    second->addSpacing(4);
    m_lastUpdate = makeLabel(m_content, QuorvinTheme::of().textStyle(12, 400, theme.primaryText));
    m_lastUpdate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed 62 px width keeps the time column from following its text, so changing seconds do
    // not shift the memory label.
    m_lastUpdate->setFixedWidth(62);
    second->addWidget(m_lastUpdate);
    column->addLayout(second);

    // Fills the labels from the default, empty device, so a new card shows the offline look before
    // its first setDevice.
    showTexts();
}

void DeviceSlotCard::setDevice(const DeviceInfoStruct &device, const QString &locale)
{
    // Every report of any headset brings the whole table: a card with
    // nothing new is neither laid out nor painted again. An empty slot's
    // time is the table's own and is not shown.
    const bool bothEmpty = !device.hasData() && !m_device.hasData() && device.number() == m_device.number()
        && device.title() == m_device.title();
    // The locale is part of the check because temperature, battery and time are formatted with it.
    if (locale == m_locale && (bothEmpty || device == m_device))
        return;
    m_device = device;
    m_locale = locale;
    showTexts();
}

void DeviceSlotCard::setTexts(const QString &offline, const QString &memory, const QString &lastUpdate,
                              const QString &noStartedGame)
{
    // The page calls this on every refresh with the same four texts; an unchanged set returns
    // before any relayout.
    if (offline == m_offlineText && memory == m_memoryText && lastUpdate == m_lastUpdateText
        && noStartedGame == m_noStartedGameText)
        return;
    m_offlineText = offline;
    m_memoryText = memory;
    m_lastUpdateText = lastUpdate;
    m_noStartedGameText = noStartedGame;
    showTexts();
}

void DeviceSlotCard::setBorder(int width, const QColor &color)
{
    if (width == m_borderWidth && color == m_borderColor)
        return;
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void DeviceSlotCard::showTexts()
{
    const LightModeTheme theme = QuorvinTheme::of(this);
    // Labels of hidden parts are still filled, so their text is already current when hasData flips
    // and only visibility changes.
    const bool live = hasData();
    setFullText(m_number, QStringLiteral("№") + QString::number(number()));
    setFullText(m_title, m_device.title());

    const QString app = m_device.activeApp();
    m_activeApp->setVisible(live);
    // An empty activeApp shows the no-started-game text in secondaryText colour instead of the
    // tertiary colour used for a game name.
    setFullText(m_activeApp, app.isEmpty() ? m_noStartedGameText : app);
    QPalette palette = m_activeApp->palette();
    palette.setColor(QPalette::WindowText, app.isEmpty() ? theme.secondaryText : theme.tertiary);
    m_activeApp->setPalette(palette);

    m_offlineGroup->setVisible(!live);
    m_liveGroup->setVisible(live);
    setFullText(m_offline, m_offlineText);
    setFullText(m_temperature, formatNumber(m_device.temperature(), QStringLiteral("# C"), m_locale));
    const double battery = double(m_device.battery());
    setFullText(m_batteryLevel, formatNumber(battery, QStringLiteral("#'%"), m_locale));
    // For an empty slot the gauge keeps its last level, since the live group that holds it is
    // hidden.
    if (live)
        m_battery->setLevel(battery);

    m_system->setVisible(live);
    setFullText(m_system, QStringLiteral("OS_VER: ") + m_device.osVersion()
                              + QStringLiteral("  FIRMWARE: ") + m_device.firmware());
    const QString memory = m_device.memory();
    // The memory label shows the page's prefix alone when the device reports no memory; otherwise
    // it shows prefix, a space and the value.
    setFullText(m_memory, memory.isEmpty() ? m_memoryText : m_memoryText + u' ' + memory);
    m_lastUpdateLabel->setVisible(live);
    m_lastUpdate->setVisible(live);
    setFullText(m_lastUpdateLabel, m_lastUpdateText);
    setFullText(m_lastUpdate, dateTimeFormat(QStringLiteral("HH:mm:ss"), m_device.lastUpdate(), m_locale));

    m_opacity->setOpacity(live ? 1.0 : 0.3);
    update();
}

QString DeviceSlotCard::numberText() const { return fullText(m_number); }
QString DeviceSlotCard::titleText() const { return fullText(m_title); }
// These readers return an empty string for a part hidden within the card; isVisibleTo(this)
// answers even while the card itself is not shown. Number, title and memory are never hidden, so
// they always return their text.
QString DeviceSlotCard::activeAppText() const { return m_activeApp->isVisibleTo(this) ? fullText(m_activeApp) : QString(); }
QString DeviceSlotCard::statusText() const { return m_offlineGroup->isVisibleTo(this) ? fullText(m_offline) : QString(); }
QString DeviceSlotCard::temperatureText() const { return m_liveGroup->isVisibleTo(this) ? fullText(m_temperature) : QString(); }
QString DeviceSlotCard::batteryText() const { return m_liveGroup->isVisibleTo(this) ? fullText(m_batteryLevel) : QString(); }
QString DeviceSlotCard::systemText() const { return m_system->isVisibleTo(this) ? fullText(m_system) : QString(); }
QString DeviceSlotCard::memoryText() const { return fullText(m_memory); }
QString DeviceSlotCard::lastUpdateText() const { return m_lastUpdate->isVisibleTo(this) ? fullText(m_lastUpdate) : QString(); }
double DeviceSlotCard::contentOpacity() const { return m_opacity->opacity(); }

QList<QLabel *> DeviceSlotCard::labels() const
{
    // findChildren is recursive, so this also returns the headset image label, which is a plain
    // QLabel and holds no full text.
    return findChildren<QLabel *>();
}

void DeviceSlotCard::paintEvent(QPaintEvent *)
{
    const LightModeTheme theme = QuorvinTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool live = hasData();
    // The box leaves 1 px on each side and 3 px at the bottom for the shadow drawn beneath it.
    const QRectF box = QRectF(rect()).adjusted(1, 0, -1, -3);
    if (live) {
        // Soft shadow: black at 20 %, 2 down, blur 4, as a few widening rings.
        for (int i = 4; i >= 1; --i) {
            // Rings are drawn widest first, and ring i grows the box by i/2 px on each side with
            // alpha divided by i+1. With alpha 51, the four rings get 10, 12, 17 and 25, and they
            // overlap most densely right around the card.
            QColor shade = theme.cardShadow;
            shade.setAlpha(theme.cardShadow.alpha() / (i + 1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            painter.drawRoundedRect(box.translated(0, 2).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 8 + i / 2.0,
                                    8 + i / 2.0);
        }
    }
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, live ? theme.alternate : theme.primaryBackground);
    // A zero width or a fully transparent colour draws no border; the page passes transparent for
    // every card but the hovered one.
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so insetting by half the width keeps the stroke inside
        // the box; width 3 gives an inset of 1.5.
        const double inset = m_borderWidth / 2.0;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 8, 8);
    }
}
