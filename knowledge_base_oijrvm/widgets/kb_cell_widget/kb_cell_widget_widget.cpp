/*
 * A tree cell whose header, an arrow box and a title, closes, opens or taps the item, and whose
 * children panel lists the item's children. Expansion and hover are kept in KBCellWidgetModel.
 * refresh turns the model and the stored browser values into the header's look and, while
 * expanded, into a request to KnowledgeListPanel. The panel's changed signal drives showChildren,
 * which puts in a spinner or feeds rows to addChildRow through TimedPasses. Mouse events reach the
 * cell through its event filter on the arrow box, the title and each child title, and every tap
 * runs queued.
 */
#include "knowledge_base_oijrvm/widgets/kb_cell_widget/kb_cell_widget_widget.h"

#include "knowledge_base_oijrvm/backend/api_requests/service_api_group.h"
#include "knowledge_base_oijrvm/custom_code/knowledge_list_panel.h"
#include "knowledge_base_oijrvm/quorvin/elided_text.h"
#include "knowledge_base_oijrvm/quorvin/library_app_state.h"
#include "knowledge_base_oijrvm/quorvin/qv_button_widget.h"
#include "knowledge_base_oijrvm/widgets/kb_cell_widget/kb_cell_widget_model.h"
#include "qv_commons/display_text.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/timed_passes.h"
#include "qv_theme/quorvin_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace knowledge_base_oijrvm {

namespace {
// Code points passed to QVGlyph::material: kArrowUp marks an expanded cell, kArrowDown a closed
// one, and kArticle each child row.
constexpr char32_t kArrowUp = 0xe316;
constexpr char32_t kArrowDown = 0xe313;
constexpr char32_t kArticle = 0xef42;
} // namespace

KBCellWidgetWidget::KBCellWidgetWidget(const KnowledgeItemStruct &item, KBItemTap onSubItemTap, KBItemTap onItemTap,
                                       qint64 partnerId, const QString &languageCode, const QColor &accentColor,
                                       const QStringList &tags, QWidget *parent)
    : QWidget(parent), m_item(item), m_onSubItemTap(std::move(onSubItemTap)), m_onItemTap(std::move(onItemTap)),
      m_partnerId(partnerId), m_languageCode(languageCode), m_accentColor(accentColor), m_tags(tags),
      m_rowPasses(new TimedPasses(this))
{
    // The object name carries the item id, so item 42 gives "Keyd7b_42".
    setObjectName(QStringLiteral("Keyd7b_%1").arg(item.id()));
    m_model = createModel<KBCellWidgetModel>(this);
    auto *column = new QVBoxLayout(this);
    // There is a 12 px right margin, and the 8 px spacing separates the header from the children
    // panel.
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    m_arrowBox = new QWidget(this);
    m_arrowBox->setObjectName(QStringLiteral("KBCellArrow"));
    m_arrowBox->setFixedSize(24, 24);
    // Without WA_StyledBackground, a plain QWidget would not paint the background that refresh
    // sets through its style sheet.
    m_arrowBox->setAttribute(Qt::WA_StyledBackground);
    m_arrowBox->setCursor(Qt::PointingHandCursor);
    // The cell filters the box's events itself: Enter and Leave drive the hover look, and a left
    // release becomes tapArrow.
    m_arrowBox->installEventFilter(this);
    auto *arrowLayout = new QVBoxLayout(m_arrowBox);
    arrowLayout->setContentsMargins(0, 0, 0, 0);
    // The glyph set here is replaced by the refresh call at the end of the constructor.
    m_arrow = makeGlyphLabel(QVGlyph::material(kArrowUp, 24), accentColor, m_arrowBox);
    arrowLayout->addWidget(m_arrow);
    header->addWidget(m_arrowBox, 0, Qt::AlignTop);

    m_title = new ElidedText(2, this);
    m_title->setObjectName(QStringLiteral("KBCellTitle"));
    QVTextStyle titleStyle = QuorvinTheme::of(this).titleMedium();
    titleStyle.fontSize = 18;
    titleStyle.fontWeight = 400;
    m_title->setFont(titleStyle.font());
    m_title->setCursor(Qt::PointingHandCursor);
    // A left release on the title becomes tapTitle through eventFilter.
    m_title->installEventFilter(this);
    header->addWidget(m_title, 1);
    column->addLayout(header);

    m_childrenPanel = new QWidget(this);
    m_childrenLayout = new QVBoxLayout(m_childrenPanel);
    // Children are indented 32 px from the cell's left edge and spaced 12 px apart.
    m_childrenLayout->setContentsMargins(32, 0, 0, 0);
    m_childrenLayout->setSpacing(12);
    column->addWidget(m_childrenPanel);
    // Asked again after a failure only while the children are open.
    m_children = new KnowledgeListPanel(QStringLiteral("Knowledge items under ") + QString::number(item.id()),
                                        m_childrenPanel);
    // Each change of the list's state or items rebuilds the rows. The panel is asked for nothing
    // until refresh runs with the cell expanded.
    connect(m_children, &KnowledgeListPanel::changed, this, &KBCellWidgetWidget::showChildren);
    // Applies the model's state at once. A closed model hides the panel and shows the down arrow;
    // an expanded one also asks for the children.
    refresh();
}

KBCellWidgetWidget::~KBCellWidgetWidget()
{
    m_model->maybeDispose();
}

// Builds the key from the language, the partner, a fixed "children" part and the item id, in that
// order. For example, "en", 5 and 12 give knowledgeListKey({"en", "5", "children", "12"}). Equal
// arguments always give an equal key.
QString KBCellWidgetWidget::childrenKey(const QString &languageCode, qint64 partnerId, qint64 itemId)
{
    return knowledgeListKey(
        {languageCode, QString::number(partnerId), QStringLiteral("children"), QString::number(itemId)});
}

// Only stores the values. Nothing is redrawn or asked for until the next refresh.
void KBCellWidgetWidget::setBrowserValues(qint64 partnerId, const QString &languageCode, const QColor &accentColor,
                                          const QStringList &tags)
{
    m_partnerId = partnerId;
    m_languageCode = languageCode;
    m_accentColor = accentColor;
    m_tags = tags;
}

// Redraws the header from the model and the stored browser values and shows or hides the children
// panel. While the cell is expanded, it also asks for the children.
void KBCellWidgetWidget::refresh()
{
    const bool expanded = m_model->isExpanded;
    // The arrow points up while the cell is expanded and down while it is closed.
    m_arrow->setText(QVGlyph::material(expanded ? kArrowUp : kArrowDown, 24).text());
    QPalette palette = m_arrow->palette();
    // The colour is set through the palette on every refresh, so an accent colour from
    // setBrowserValues takes effect.
    palette.setColor(QPalette::WindowText, m_accentColor);
    m_arrow->setPalette(palette);
    const QString arrowSheet = m_model->isHovered
        ? QStringLiteral("#KBCellArrow { background: %1; border-radius: 6px; }")
              .arg(QuorvinTheme::css(QuorvinTheme::of().alternate))
        : QStringLiteral("#KBCellArrow { background: transparent; }");
    // Every build of the browser refreshes every cell: a sheet set again re-polishes the box for nothing.
    if (m_arrowBox->styleSheet() != arrowSheet)
        m_arrowBox->setStyleSheet(arrowSheet);
    // An empty title shows "-"; any other title goes through qv::displayText with qv::kNameChars.
    m_title->setText(m_item.title().isEmpty() ? QStringLiteral("-")
                                               : qv::displayText(m_item.title(), qv::kNameChars));
    m_title->setColor(m_accentColor);
    // Hiding the panel leaves its rows or spinner in place.
    m_childrenPanel->setVisible(expanded);
    if (!expanded)
        return;

    // Asked at every build; the cache answers a held key at once.
    const QString language = m_languageCode;
    const qint64 partner = m_partnerId;
    const QStringList tags = m_tags;
    const qint64 parent = m_item.id();
    // The lambda performs the fetch when the panel invokes it. It passes the context and
    // completion callback on to getKnowledgesCall, together with the copied values, an empty
    // QString and parseJson false.
    m_children->ask(childrenKey(language, partner, parent), [language, partner, tags, parent](QObject *context,
                                                                                           ApiCallCallback done) {
        ServiceAPIGroup::getKnowledgesCall.call(language, partner, tags, parent, QString(), context, std::move(done),
                                                /*parseJson=*/false);
    });
    // Opened for the first time: the spinner until the children come.
    if (m_children->state() == KnowledgeListPanel::State::Waiting && m_childrenLayout->isEmpty())
        showChildren();
}

// While waiting, this gives nullopt; in any other state it gives the panel's items, which may be
// an empty list.
std::optional<QList<KnowledgeItemStruct>> KBCellWidgetWidget::shownChildren() const
{
    if (m_children->state() == KnowledgeListPanel::State::Waiting)
        return std::nullopt;
    return m_children->items();
}

// Rebuilds the children panel from scratch whenever the list changes, and also when the cell is
// first opened.
void KBCellWidgetWidget::showChildren()
{
    // The passes are stopped first, so a pass for the previous list does not add rows after the
    // layout is cleared.
    m_rowPasses->stop();
    // Deletes each row or spinner widget along with its layout item. takeAt(0) returns null once
    // the layout is empty, which ends the loop.
    while (QLayoutItem *old = m_childrenLayout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // While waiting, a single 24 px spinner, centred horizontally, stands in for the rows.
    if (m_children->state() == KnowledgeListPanel::State::Waiting) {
        auto *spinner = new LoadingIndicator(24, QuorvinTheme::of().primary, 3, m_childrenPanel);
        spinner->setFixedSize(24, 24);
        m_childrenLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    // A failed or odd answer shows no children; the tree stays as it is.
    m_rowPasses->start(m_children->items().size(), [this](qsizetype i) { addChildRow(int(i)); });
}

// Builds row i from the panel's current items: the article glyph, then the child's title.
void KBCellWidgetWidget::addChildRow(int i)
{
    const QVTextStyle style = QuorvinTheme::of(this).bodyMedium();
    auto *row = new QWidget(m_childrenPanel);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    QLabel *glyph = makeGlyphLabel(QVGlyph::material(kArticle, 18), QuorvinTheme::of().info, row);
    glyph->setContentsMargins(0, 2, 0, 0);
    rowLayout->addWidget(glyph, 0, Qt::AlignTop);
    auto *title = new ElidedText(2, row);
    title->setObjectName(QStringLiteral("KBCellChild"));
    title->setFont(style.font());
    title->setText(qv::displayText(m_children->items().at(i).title(), qv::kNameChars));
    // The index is stored rather than the item; eventFilter reads it back to call tapChild.
    title->setProperty("childIndex", i);
    title->setCursor(Qt::PointingHandCursor);
    title->installEventFilter(this);
    rowLayout->addWidget(title, 1);
    m_childrenLayout->addWidget(row);
    // Qt does not show a child added after its parent is visible until show() is called on it.
    row->show();
}

// Opens the cell, never closing it, and hands the item to the browser. The empty callback means
// nothing here waits for the browser to finish.
void KBCellWidgetWidget::tapTitle()
{
    m_model->isExpanded = true;
    refresh();
    if (m_onItemTap)
        m_onItemTap(m_item, [] {});
}

// Toggles expansion. Opening asks for the children through refresh; closing only hides them.
void KBCellWidgetWidget::tapArrow()
{
    m_model->isExpanded = !m_model->isExpanded;
    refresh();
}

void KBCellWidgetWidget::tapChild(int index)
{
    // Checked again because the tap runs queued, so the list may have changed since the row was
    // pressed. An out-of-range index or a missing callback is ignored.
    if (index < 0 || index >= m_children->items().size() || !m_onSubItemTap)
        return;
    m_onSubItemTap(m_children->items().at(index), [] {});
}

// Hover events fall through to the base class. Handled left releases return true, so the watched
// widget never receives them.
bool KBCellWidgetWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Enter sets hover, Leave clears it, and refresh repaints the arrow box to match.
    if (watched == m_arrowBox && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        m_model->isHovered = event->type() == QEvent::Enter;
        refresh();
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Queued: a tap may rebuild the tree, and this cell with it.
        if (watched == m_arrowBox) {
            QMetaObject::invokeMethod(this, &KBCellWidgetWidget::tapArrow, Qt::QueuedConnection);
            return true;
        }
        if (watched == m_title) {
            QMetaObject::invokeMethod(this, &KBCellWidgetWidget::tapTitle, Qt::QueuedConnection);
            return true;
        }
        // Any other watched widget that carries a childIndex property is a child title made by
        // addChildRow.
        if (QWidget *w = qobject_cast<QWidget *>(watched); w && w->property("childIndex").isValid()) {
            const int index = w->property("childIndex").toInt();
            // The index is captured by value, since the row may be deleted before the queued call
            // runs.
            QMetaObject::invokeMethod(this, [this, index] { tapChild(index); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace knowledge_base_oijrvm
