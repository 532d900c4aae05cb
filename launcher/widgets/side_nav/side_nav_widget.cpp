/*
 * Builds the side navigation rail and keeps it in step with the app state. buildContent creates
 * all the fixed children once inside m_content. refresh runs on app state changes, language
 * changes and showing, among others; it rewrites the texts, the lit entry, the versions badge and
 * the zone line, and refreshes the version panel. The download panel is a separate child of the
 * rail: refreshDownloadPanel creates or deletes it, and placeDownloadPanel positions it on each
 * resize. An event filter on the top-level window toggles the content's visibility as the window
 * resizes.
 */
#include "launcher/widgets/side_nav/side_nav_widget.h"

#include "launcher/app_state.h"
#include "launcher/custom_code/widgets/movie_windows_bar.h"
#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_model.h"
#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_widget.h"
#include "launcher/quorvin/custom_functions.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/qv_text_label.h"
#include "qv_commons/quorvin_util.h"
#include "launcher/widgets/side_nav/side_nav_entry.h"
#include "launcher/widgets/side_nav/side_nav_model.h"
#include "launcher/widgets/side_nav/version_widget_model.h"
#include "launcher/widgets/side_nav/version_widget_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kLogoPicture = QStringLiteral(":/assets/images/logo_vertical.svg");
const QString kHeadphonePicture = QStringLiteral(":/assets/images/headphone.svg");
const QString kSettingsPicture = QStringLiteral(":/assets/images/setting-2.svg");
// This is the upper bound of the download panel's height; placeDownloadPanel shrinks the panel on
// low windows.
constexpr int kDownloadPanelHeight = 320;

// Round logo: a dark disc, the vertical logo turned by 45 degrees, a red ring.
class RailLogo : public QWidget
{
public:
    explicit RailLogo(QWidget *parent) : QWidget(parent) { setFixedSize(50, 50); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, 50, 50);
        p.setPen(Qt::NoPen);
        p.setBrush(QuorvinTheme::of().logoPlate);
        p.drawEllipse(box);

        p.save();
        p.setClipRect(box);
        // Translating to the centre before rotating turns the logo about the middle of the disc.
        // The clip, set first, is in untransformed coordinates and keeps the turned corners inside
        // the 50x50 box.
        p.translate(25, 25);
        p.rotate(45);
        p.translate(-25, -25);
        QSvgRenderer logo(kLogoPicture);
        if (logo.isValid()) {
            // Fit "cover": scale until the picture fills the square, centred.
            const QSizeF s = logo.defaultSize();
            // Example: a 100x200 logo gets scale max(0.5, 0.25) = 0.5, is drawn 50x100 at (0,
            // -25), and its overflow is clipped. The max with 1 avoids dividing by a zero size.
            const double scale = std::max(50.0 / std::max(1.0, s.width()), 50.0 / std::max(1.0, s.height()));
            const QSizeF drawn = s * scale;
            logo.render(&p, QRectF((50 - drawn.width()) / 2, (50 - drawn.height()) / 2, drawn.width(),
                                   drawn.height()));
        }
        p.restore();

        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QuorvinTheme::of(this).primary, 1.5));
        // The 1.5 pen is centred on the path, so insetting by half its width keeps the ring inside
        // the box.
        p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

// "v.<version>" on a rounded grey fill; a long version ends in an ellipsis.
class VersionChip : public QVTextLabel
{
public:
    explicit VersionChip(QWidget *parent) : QVTextLabel(parent)
    {
        setContentsMargins(8, 2, 8, 2);
        setAlignment(Qt::AlignCenter);
        QVTextStyle style = QuorvinTheme::of().bodyMedium();
        style.fontSize = 12;
        style.fontWeight = 500;
        style.color = QuorvinTheme::of().paul;
        style.applyTo(this);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // The radius is capped at half the height, so a chip under 24 high becomes a pill.
            const double r = std::min(12.0, height() / 2.0);
            path.addRoundedRect(QRectF(rect()), r, r);
            p.fillPath(path, QuorvinTheme::of(this).alternate);
        }
        QVTextLabel::paintEvent(event);
    }
};

QVTextStyle displayStyle(double size, const QColor &color, std::optional<int> weight = {})
{
    QVTextStyle s;
    s.fontFamily = QuorvinTheme::kDisplayFont;
    s.fontSize = size;
    s.color = color;
    s.fontWeight = weight;
    return s;
}

// number identifies an entry: refresh lights the entry whose number equals the selected index and
// puts the badge on number 3. The order of the list is the display order.
struct EntryDescription
{
    int number;
    const char *labelKey;
    const char *route;
    std::optional<QVIcon> glyph;
    QString picture;
};

QList<EntryDescription> entryDescriptions()
{
    return {
        {1, "gnuppwtn", "GamesPage", QVIcon::fontAwesomeSolid(0xf11b, 24, QuorvinTheme::of().info), {}},
        {7, "znqmbqm1", "NewsPage", QVIcon::material(0xe0e5, 28, QuorvinTheme::of().info), {}}, // rss_feed
        {3, "6ev1hpld", "VersionsPage", QVIcon::fontAwesomeBrands(0xf841, 28, QuorvinTheme::of().info), {}},
        {4, "zbg8ou4v", "WikiPage", QVIcon::fontAwesomeSolid(0xf518, 21, QuorvinTheme::of().info), {}},
        {5, "klfnsm77", "SupportPage", std::nullopt, kHeadphonePicture},
        {2, "bp0zityg", "SettingsPage", std::nullopt, kSettingsPicture},
    };
}
} // namespace

SideNavWidget::SideNavWidget(int selectedIndex, QWidget *parent)
    : QWidget(parent), m_selectedIndex(selectedIndex)
{
    // The model must exist before buildContent, which wraps its version panel model.
    m_model = createModel<SideNavModel>(this);
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    buildContent();

    connect(QVAppState::instance(), &QVAppState::changed, this, &SideNavWidget::refresh);
    QVLanguageController::follow(this, [this] { refresh(); });
    // This is the first fill of texts and state; the signal hookups only cover later changes.
    refresh();
}

SideNavWidget::~SideNavWidget()
{
    m_model->maybeDispose();
}

QSize SideNavWidget::sizeHint() const
{
    return {kWidth, 800};
}

void SideNavWidget::buildContent()
{
    const LightModeTheme theme = QuorvinTheme::of(this);
    // m_content is sized by resizeEvent, not by a layout on the rail, and the download box is a
    // sibling drawn above it.
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    // Nothing of the content is painted where the right edge line is.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *dragStrip = new MovieWindowsBar(m_content);
    dragStrip->setFixedHeight(24);
    column->addWidget(dragStrip);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(24, 0, 8, 24);
    header->setSpacing(8);

    auto *logoRow = new QHBoxLayout;
    logoRow->setSpacing(8);
    logoRow->addWidget(new RailLogo(m_content), 0, Qt::AlignVCenter);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(0);
    identity->addStretch(1);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    auto *title = new QVTextLabel(m_content);
    m_title = title;
    QVTextStyle titleStyle = displayStyle(24, theme.primary, 600);
    titleStyle.lineHeight = 0.8;
    titleStyle.applyTo(m_title);
    title->setLineHeight(titleStyle.lineHeight);
    m_chip = new VersionChip(m_content);
    // The title keeps its whole width; the chip gives way first.
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_chip, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    identity->addLayout(titleRow);

    auto *zoneRow = new QHBoxLayout;
    zoneRow->setSpacing(0);
    m_zoneIcon = new QVIconWidget(QVIcon::material(0xe8b8, 14, theme.primary), m_content); // settings
    m_zoneText = new QVTextLabel(m_content);
    displayStyle(14, theme.primary).applyTo(m_zoneText);
    zoneRow->addWidget(m_zoneIcon, 0, Qt::AlignVCenter);
    zoneRow->addWidget(m_zoneText, 1, Qt::AlignVCenter);
    identity->addLayout(zoneRow);
    identity->addStretch(1);
    logoRow->addLayout(identity, 1);
    header->addLayout(logoRow);

    QPointer<SideNavWidget> self(this);
    auto rebuildRail = [self] {
        if (self)
            self->refresh();
    };
    // The factory also stores the created panel in m_versionPanel so refresh can reach it. The
    // update callback reruns refresh after a QPointer check.
    QWidget *versionPanel = wrapWithModel<VersionWidgetModel>(
        m_model->versionWidgetModel,
        [this](QWidget *host) {
            m_versionPanel = new VersionWidgetWidget(host);
            return m_versionPanel;
        },
        rebuildRail, m_content);
    header->addWidget(versionPanel);
    column->addLayout(header);

    auto *divider = new QWidget(m_content);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.simon);
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    column->addSpacing(12);

    auto *entries = new QVBoxLayout;
    entries->setContentsMargins(8, 0, 8, 0);
    entries->setSpacing(0);
    for (const EntryDescription &item : entryDescriptions()) {
        auto *entry = new SideNavEntry(item.number, QString::fromLatin1(item.labelKey),
                                       QString::fromLatin1(item.route), m_content);
        if (item.glyph)
            entry->setGlyph(*item.glyph);
        else
            entry->setPicture(item.picture);
        // No guard: a tap on the lit entry shows its page again.
        connect(entry, &QAbstractButton::clicked, this, [route = entry->routeName()] { goNamed(route); });
        entries->addWidget(entry);
        // Entries are kept in display order for lookups by number and for placeDownloadPanel.
        m_entries << entry;
    }
    column->addLayout(entries);
    column->addStretch(1);
}

SideNavEntry *SideNavWidget::entry(int number) const
{
    // This is a linear search by number, returning nullptr when nothing matches.
    for (SideNavEntry *e : m_entries)
        if (e->number() == number)
            return e;
    return nullptr;
}

void SideNavWidget::refresh()
{
    QVAppState *app = QVAppState::instance();
    const QVLocalizations loc = QVLocalizations::of(this);

    // responsiveVisibility decides whether the content shows; the rail's own fill and edge line
    // are painted regardless.
    m_content->setVisible(responsiveVisibility(this));

    m_title->setText(loc.getText(QStringLiteral("flhwk4ps")));
    m_chip->setText(QStringLiteral("v.") + app->appVersion);
    refreshZoneLine();

    const LightModeTheme theme = QuorvinTheme::of(this);
    for (SideNavEntry *e : m_entries) {
        e->setText(loc.getText(e->labelKey()));
        // An index that matches no number leaves every entry unlit.
        e->setLit(e->number() == m_selectedIndex);
    }
    // The badge counts the known versions and is hidden when there are none. Its fill is simon
    // once isVersionsViewed reports them viewed, and primary otherwise.
    if (SideNavEntry *versions = entry(3)) {
        if (app->versions.isEmpty())
            versions->setBadge(std::nullopt);
        else
            versions->setBadge(int(app->versions.size()),
                               isVersionsViewed(app->versions, app->viewedVersions()) ? theme.simon
                                                                                      : theme.primary);
    }
    if (m_versionPanel)
        m_versionPanel->refresh();
    refreshDownloadPanel();
    update();
}

void SideNavWidget::refreshZoneLine()
{
    QVAppState *app = QVAppState::instance();
    const QString serverZone = app->gameServer.gameZoneCode();
    // A zone reported by the game server takes precedence and never shows the warning icon.
    if (!serverZone.isEmpty()) {
        m_zoneIcon->setVisible(false);
        m_zoneText->setText(serverZone);
        return;
    }
    const QString storedZone = app->gameZoneCode();
    bool known = false;
    // known turns true when any device record has the stored zone; with no devices it stays false
    // and the icon shows.
    for (const DeviceStruct &d : app->devices)
        known = known || d.gameZoneCode() == storedZone;
    // The rail's only warning: the stored zone is not one of this PC's records.
    m_zoneIcon->setVisible(!known);
    m_zoneText->setText(app->device().gameZoneTitle());
}

void SideNavWidget::refreshDownloadPanel()
{
    // A download is under way while downloadingVersion names a version.
    const bool downloading = !QVAppState::instance()->downloadingVersion.version().isEmpty();
    if (!downloading) {
        if (m_downloadBox) {
            // Deleted later: the panel may be the one asking for this refresh.
            m_downloadBox->hide();
            m_downloadBox->deleteLater();
            m_downloadBox = nullptr;
        }
        return;
    }
    // An existing panel is refreshed in place rather than rebuilt.
    if (m_downloadBox) {
        for (auto *panel : m_downloadBox->findChildren<DowloadingDialogWidget *>())
            panel->refresh();
        return;
    }
    // The box is a child of the rail itself, not of m_content, so it floats over the entries at
    // the geometry placeDownloadPanel gives it.
    auto *box = new QWidget(this);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of(this).clay);
    box->setPalette(palette);
    QPointer<SideNavWidget> self(this);
    QWidget *panel = wrapWithModel<DowloadingDialogModel>(
        m_model->dowloadingDialogModel, [](QWidget *host) { return new DowloadingDialogWidget(host); },
        [self] {
            if (self)
                self->refresh();
        },
        box);
    qv_detail::adoptSingleChild(box, panel);
    m_downloadBox = box;
    // The box is placed before being shown so it never appears at its default geometry.
    placeDownloadPanel();
    box->show();
    box->raise();
}

void SideNavWidget::placeDownloadPanel()
{
    if (!m_downloadBox)
        return;
    // 1 in from the left, 2 from the right, its bottom 80 above the rail's;
    // on a window too low for that it moves down and gives up height rather
    // than cover an entry, so Settings and Tech support stay reachable.
    if (m_content->layout())
        m_content->layout()->activate();
    int entriesBottom = 0;
    for (const SideNavEntry *e : m_entries)
        entriesBottom = qMax(entriesBottom, e->geometry().bottom() + 1);
    // Example: for a rail 800 high with entries ending at 500, top = max(800 - 80 - 320, 508) =
    // 508 and height = min(320, 800 - 508 - 8) = 284. With entries ending at 300, the panel gets
    // the full 320 at top 400.
    const int top = qMax(height() - 80 - kDownloadPanelHeight, entriesBottom + 8);
    const int panelHeight = qMin(kDownloadPanelHeight, height() - top - 8);
    // An x of 1 and a width of width() - 3 leave 1 free on the left and 2 on the right.
    m_downloadBox->setGeometry(1, top, width() - 3, panelHeight);
}

void SideNavWidget::resizeEvent(QResizeEvent *)
{
    // The content covers the whole rail. The panel is placed again because both its top and its
    // height follow the rail's height.
    m_content->setGeometry(rect());
    placeDownloadPanel();
}

void SideNavWidget::showEvent(QShowEvent *)
{
    // Visibility follows the window's width, which the rail's own size does not show.
    QWidget *w = window();
    // The filter moves to the new window when the rail has been reparented, and it is never
    // installed on the rail itself.
    if (w != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        if (w && w != this)
            w->installEventFilter(this);
    }
    refresh();
}

bool SideNavWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        m_content->setVisible(responsiveVisibility(this));
    // The event is never consumed, so the window handles its resize normally.
    return QWidget::eventFilter(watched, event);
}

void SideNavWidget::paintEvent(QPaintEvent *)
{
    const LightModeTheme theme = QuorvinTheme::of(this);
    QPainter p(this);
    p.fillRect(rect(), theme.clay);
    // A 1 px simon line along the right edge separates the rail from the page.
    p.fillRect(QRect(width() - 1, 0, 1, height()), theme.simon);
}
