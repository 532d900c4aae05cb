/*
 * Builds the system information dialog as a column of title–value rows under a corner close
 * button, with a zone code field and a System ID button at the foot. The constructor creates every
 * widget once and records them in m_labels (each row label with its text key) and m_values (key to
 * value label). refresh then rewrites all texts from app state, the device record and the current
 * language, and runs again on each app-state change and language switch. Enter in the zone field
 * leads to submitZoneCode, which checks the code, asks for confirmation and calls changeGameZone.
 * applyFieldLook restyles the field whenever the refused flag changes.
 */
#include "launcher/dialogs/information_dialogue/information_dialogue_widget.h"

#include "launcher/actions/change_game_zone.h"
#include "launcher/actions/show_system_id.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/dialogs/information_dialogue/information_dialogue_model.h"
#include "launcher/environment_values.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "qv_commons/focus_drop.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <limits>

namespace {

// Read once, when the file's statics are set up, so every row label made later shares this one
// colour value.
const QColor kLabelColor = QuorvinTheme::of().paul;

// The code names a folder of every version of the zone: one plain level, and
// nothing a terminal or a log line would take for a control.
bool isUsableZoneCode(const QString &code)
{
    // isPlainPathSegment decides the path rules; the loop below only adds a per-character check on
    // top of it.
    if (!isPlainPathSegment(code))
        return false;
    // Any control character (such as a tab) or invisible format character (such as a zero-width
    // joiner) rejects the whole code.
    for (const QChar c : code)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

} // namespace

// The server's "demo" is tested before the record's 1. So a type-1 record on a "demo" server is
// Demo, and a type-0 record on a "staging" server falls through to Cloud.
GameServerKind gameServerKind(const DeviceStruct &device, const GameServerStruct &gameServer)
{
    if (device.serverType() == -1)
        return GameServerKind::Demo;
    if (gameServer.type() == QLatin1String("demo"))
        return GameServerKind::Demo;
    if (device.serverType() == 1)
        return GameServerKind::Local;
    if (gameServer.type() == QLatin1String("production"))
        return GameServerKind::Local;
    return GameServerKind::Cloud;
}

InformationDialogueWidget::InformationDialogueWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InformationDialogue"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Made before any widget below, because embedCloseButton takes the close-button model from it.
    m_model = createModel<InformationDialogueModel>(this);
    dropFocusOnFreeTap(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *closeBox = new QWidget(this);
    closeBox->setFixedSize(56, 56);
    // The first callback closes the host around this widget. The second reruns refresh when the
    // close button asks for it.
    embedCloseButton(m_model->closeButtonWidgetModel, this, closeBox, [this] { DialogHost::closeDialogOf(this); },
                     [this] { refresh(); });
    closeRow->addWidget(closeBox);
    column->addLayout(closeRow);

    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(24, 0, 24, 0);
    rows->setSpacing(16);
    column->addLayout(rows);

    // Each row is a label, a stretch and the value pinned to the right. The label is left empty
    // here and filled from its key by refresh, so a language switch needs only refresh. The value
    // is reparented into the row, and the row is returned so a caller can hide it, as the PIN row
    // is.
    auto addRow = [&](const QString &key, QWidget *value) {
        auto *rowWidget = new QWidget(this);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        QLabel *label = makePlainLabel(rowWidget, 16, 400, kLabelColor);
        m_labels.append({label, key});
        row->addWidget(label);
        row->addStretch(1);
        value->setParent(rowWidget);
        row->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
        rows->addWidget(rowWidget);
        return rowWidget;
    };
    // Stores the value under the same key as its title, so refresh finds each value by the key of
    // its row.
    auto addTextRow = [&](const QString &key) {
        QLabel *value = makePlainLabel(this, 16, 400, QuorvinTheme::of().info);
        m_values.insert(key, value);
        addRow(key, value);
    };

    addTextRow(QStringLiteral("y3m4iwkd"));

    auto *dataCenter = new QWidget(this);
    auto *dataCenterRow = new QHBoxLayout(dataCenter);
    dataCenterRow->setContentsMargins(0, 0, 0, 0);
    dataCenterRow->setSpacing(8);
    dataCenterRow->addWidget(
        new QVIconWidget(QVIcon::material(0xe1db, 21, QuorvinTheme::of().info), dataCenter)); // storage
    QLabel *serverName = makePlainLabel(dataCenter, 16, 400, QuorvinTheme::of().info);
    // The key maps to the inner name label, not to the icon-and-name row, so refresh can set its
    // text directly.
    m_values.insert(QStringLiteral("ju65m7t5"), serverName);
    dataCenterRow->addWidget(serverName);
    addRow(QStringLiteral("ju65m7t5"), dataCenter);

    addTextRow(QStringLiteral("885ts7f5"));

    auto *type = new QWidget(this);
    auto *typeRow = new QHBoxLayout(type);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->setSpacing(8);
    // Kept as a member because refresh swaps its glyph by server kind.
    m_typeIcon = new QVIconWidget(QVIcon::material(0xe2bd, 24, QuorvinTheme::of().info), type);
    typeRow->addWidget(m_typeIcon);
    QLabel *typeName = makePlainLabel(type, 16, 500, QuorvinTheme::of().info);
    m_values.insert(QStringLiteral("lbkgs5dk"), typeName);
    typeRow->addWidget(typeName);
    addRow(QStringLiteral("lbkgs5dk"), type);

    // The field's text is set once: the code typed by hand stays while open.
    m_zoneCodeField = new QLineEdit(this);
    m_zoneCodeField->setObjectName(QStringLiteral("zoneCodeField"));
    m_zoneCodeField->setFixedSize(150, 36);
    m_zoneCodeField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_zoneCodeField->setFont(QuorvinTheme::of(this).bodyMedium().font());
    const QVAppState *state = QVAppState::instance();
    // The field starts empty when the current code matches a zone record (refresh then shows the
    // device's location name as placeholder), and holds the raw code otherwise.
    m_zoneCodeField->setText(zoneRecordWithCode(state->gameZoneCode()) ? QString() : state->gameZoneCode());
    m_model->zoneCodeController = m_zoneCodeField;
    connect(m_zoneCodeField, &QLineEdit::returnPressed, this, [this] { submitZoneCode(); });
    // textEdited fires only for typing, not for setText, so only the operator's own edit clears
    // the red outline.
    connect(m_zoneCodeField, &QLineEdit::textEdited, this, [this] {
        if (m_model->isZoneCodeRefused) {
            m_model->isZoneCodeRefused = false;
            applyFieldLook();
        }
    });
    addRow(QStringLiteral("9seli8pa"), m_zoneCodeField);

    // The PIN is a credential: only bullets ever reach a widget.
    m_pinValue = new QLabel(this);
    m_pinValue->setTextFormat(Qt::PlainText);
    QVTextStyle pinStyle = QuorvinTheme::of(this).bodyMedium();
    pinStyle.fontSize = 16;
    pinStyle.color = QuorvinTheme::of().info;
    pinStyle.applyTo(m_pinValue);
    m_pinRow = addRow(QStringLiteral("mum9afoa"), m_pinValue);
    // addRow has just appended the PIN label last, so it is picked from the end of m_labels to
    // restyle it in the secondary colour.
    m_pinLabel = m_labels.last().first;
    QVTextStyle pinLabelStyle = pinStyle;
    pinLabelStyle.color = QuorvinTheme::of(this).secondaryText;
    pinLabelStyle.applyTo(m_pinLabel);

    column->addStretch(1);

    QVButtonOptions o = fullWidthDisplayButton(42, QuorvinTheme::of().primary);
    o.iconColor = QuorvinTheme::of().info;
    o.iconPadding = QMarginsF(0, 0, 8, 0);
    o.borderRadius = QVCornerRadii::all(8);
    // The button shows no spinner of its own; showSystemID gets the done callback to end the async
    // press.
    m_systemIdButton = new QVButtonWidget(
        QString(), o, QVAsyncCallback([this](QVAsyncCallback::Done done) { showSystemID(this, std::move(done)); }),
        QVIcon::glyph(QuorvinTheme::kVodovivuZovFont, 0xE803, 21, QuorvinTheme::of().info),
        /*showLoadingIndicator=*/false, this);
    m_systemIdButton->setObjectName(QStringLiteral("systemIdButton"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(24, 0, 24, 0);
    buttonRow->addWidget(m_systemIdButton);
    column->addLayout(buttonRow);

    // Every app-state change reruns refresh, so type, PIN and read-only state follow sign-ins
    // while the dialog is open.
    connect(QVAppState::instance(), &QVAppState::changed, this, [this] { refresh(); });
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

InformationDialogueWidget::~InformationDialogueWidget()
{
    m_model->maybeDispose();
}

QLabel *InformationDialogueWidget::valueLabel(const QString &key) const
{
    return m_values.value(key);
}

void InformationDialogueWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, QuorvinTheme::of().eerieBlack);
}

// Sets only texts, icons, visibility and style, so it can run any number of times; it never
// touches the field's text, only its placeholder.
void InformationDialogueWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    const QVAppState *state = QVAppState::instance();
    const DeviceStruct device = state->device();
    for (const auto &[label, key] : m_labels)
        label->setText(loc.getText(key));

    m_values.value(QStringLiteral("y3m4iwkd"))->setText(device.title());
    m_values.value(QStringLiteral("ju65m7t5"))->setText(QVDevEnvironmentValues::instance().serverName);
    m_values.value(QStringLiteral("885ts7f5"))->setText(device.partnerName());

    switch (gameServerKind(device, state->gameServer)) {
    case GameServerKind::Demo:
        m_typeIcon->setIcon(QVIcon::material(0xe2bd, 24, QuorvinTheme::of().info)); // cloud
        m_values.value(QStringLiteral("lbkgs5dk"))->setText(loc.getText(QStringLiteral("m15ctst8")));
        break;
    case GameServerKind::Local:
        m_typeIcon->setIcon(QVIcon::material(0xe875, 18, QuorvinTheme::of().info)); // dns
        m_values.value(QStringLiteral("lbkgs5dk"))->setText(loc.getText(QStringLiteral("h6r80rm2")));
        break;
    case GameServerKind::Cloud:
        m_typeIcon->setIcon(QVIcon::material(0xe2bd, 24, QuorvinTheme::of().info));
        m_values.value(QStringLiteral("lbkgs5dk"))->setText(loc.getText(QStringLiteral("pt9linf4")));
        break;
    }
    // Fixed again after each swap, so the 18-px icon sits in the same 24 x 24 box as the 24-px
    // ones and the name beside it stays put.
    m_typeIcon->setFixedSize(24, 24);

    const bool zoneOffered = zoneRecordWithCode(state->gameZoneCode()).has_value();
    m_zoneCodeField->setPlaceholderText(zoneOffered ? device.locationName() : state->gameZoneCode());
    // A PIN sign-in fixes the zone to its game server's.
    m_zoneCodeField->setReadOnly(!state->gameServer.gameZoneCode().isEmpty());
    applyFieldLook();

    const QString pin = state->pinCode();
    m_pinRow->setVisible(!pin.isEmpty());
    // Only the length survives: a 4-digit PIN shows as four U+2022 bullets, and an empty PIN hides
    // the whole row.
    m_pinValue->setText(QString(pin.size(), QChar(0x2022)));
    // The masked value is given the row's title as its accessible name rather than a run of
    // bullets.
    m_pinValue->setAccessibleName(loc.getText(QStringLiteral("mum9afoa")));

    m_systemIdButton->setText(loc.getText(QStringLiteral("0z4p5yf2")));
    update();
}

// Rebuilds the whole style sheet on each call: the border is 1px in the error colour while the
// code is refused, and none otherwise. The placeholder colour goes through the palette after the
// style sheet is set.
void InformationDialogueWidget::applyFieldLook()
{
    const LightModeTheme theme = QuorvinTheme::of(this);
    const QString outline = m_model->isZoneCodeRefused
                                ? QStringLiteral("1px solid %1").arg(QuorvinTheme::css(theme.error))
                                : QStringLiteral("none");
    m_zoneCodeField->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:%3;"
                                                  "border-radius:12px;padding:0 10px;}")
                                       .arg(QuorvinTheme::css(theme.simon2), QuorvinTheme::css(theme.info), outline));
    QPalette palette = m_zoneCodeField->palette();
    palette.setColor(QPalette::PlaceholderText, QuorvinTheme::of().george);
    m_zoneCodeField->setPalette(palette);
}

void InformationDialogueWidget::submitZoneCode()
{
    // The field is read-only while the game server fixes the zone, so Enter does nothing then.
    if (m_zoneCodeField->isReadOnly())
        return;
    // Spaces around the code are dropped: "  eu1 " is checked and applied as "eu1", and a field of
    // only spaces counts as empty.
    const QString code = m_zoneCodeField->text().trimmed();
    // An empty field falls back to the PC's first zone; without one there is
    // nothing to fall back to, and a code that is no folder name is refused.
    const std::optional<DeviceStruct> fallback = firstZoneRecordWithCode();
    // Refused cases: an empty field on a PC with no zone record, or a non-empty code that fails
    // isUsableZoneCode. An empty field with a record goes on to the fallback.
    if ((code.isEmpty() && !fallback) || (!code.isEmpty() && !isUsableZoneCode(code))) {
        m_model->isZoneCodeRefused = true;
        applyFieldLook();
        return;
    }
    // Cleared before the question, so the outline is gone while the confirmation is shown.
    m_model->isZoneCodeRefused = false;
    applyFieldLook();

    const QVLocalizations loc = QVLocalizations::of(this);
    const QString title = zoneChangeTitle(loc, ZoneChangeAsker::InformationDialogue);
    const QString text = zoneChangeText(loc, ZoneChangeAsker::InformationDialogue);
    QPointer<InformationDialogueWidget> self(this);
    // The answer comes back from the call itself; the QPointer tells whether this widget was
    // deleted while it waited.
    const bool ok = showOkCancelDialogue(title, text);
    if (!self)
        return;
    // Recorded for both answers, so the model also holds a cancel.
    m_model->zoneChangeAnswer = ok;
    if (ok) {
        if (code.isEmpty()) {
            // Both the code and the record come from the first zone record.
            changeGameZone(fallback->gameZoneCode(), *fallback);
        } else if (const std::optional<DeviceStruct> known = zoneRecordWithCode(code)) {
            // The PC's own record keeps its server type: a made-up local one
            // would have "Start" run a server for a demo or cloud zone.
            changeGameZone(code, *known);
        } else {
            // A zone no record names is one this PC serves itself.
            DeviceStruct typed;
            typed.setTitle(QString());
            // Type 1 makes gameServerKind report Local for this record. The code also serves as
            // its location name.
            typed.setServerType(1);
            typed.setGameZoneCode(code);
            typed.setLocationName(code);
            changeGameZone(code, typed);
        }
    }
    // Checked again because changeGameZone has run since the last check.
    if (self)
        refresh();
}
