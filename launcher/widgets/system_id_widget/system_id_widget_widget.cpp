/*
 * Shows this machine's stable identifier in a rounded panel with a title, a copy button and a
 * close button, and a spinner in place of the identifier while it is read. The read starts one
 * event-loop turn after construction. Its answer fills the model, clears isLoading and calls
 * refresh, which swaps the spinner for the identifier and gives the copy button its action.
 * Copying puts the identifier on the clipboard, closes the panel and queues an alert on the
 * application object.
 */
#include "launcher/widgets/system_id_widget/system_id_widget_widget.h"

#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/auto_size_text.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "launcher/widgets/system_id_widget/system_id_widget_model.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kPanelColor = QuorvinTheme::of().eerieBlack;
const QColor kIdentifierColor = QuorvinTheme::of().paul;

QVButtonOptions copyButtonOptions()
{
    QVButtonOptions o = fullWidthDisplayButton(44, QuorvinTheme::of().simon2);
    o.disabledColor = QuorvinTheme::of().primaryBackground;
    o.disabledTextColor = QuorvinTheme::of().secondaryText;
    return o;
}
} // namespace

SystemIDWidgetWidget::SystemIDWidgetWidget(QWidget *parent) : QWidget(parent)
{
    m_model = createModel<SystemIDWidgetModel>(this);
    // With a translucent background, the corners outside the rounded rectangle that paintEvent
    // fills stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QVTextStyle titleStyle = QuorvinTheme::of().titleMedium();
    titleStyle.applyTo(m_title);
    column->addWidget(m_title, 0, Qt::AlignLeft | Qt::AlignTop);

    m_identifier = new AutoSizeText(this);
    m_identifier->setTextFont(QuorvinTheme::of().bodyMedium().font());
    m_identifier->setColor(kIdentifierColor);
    m_identifier->setMinimumFontSize(10);
    // A Windows identifier joins three serials: wrapped, never cut.
    m_identifier->setWrapAtMinimum(true);
    m_identifier->setAlignment(Qt::AlignCenter);
    m_identifier->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_identifier, 1);

    // Starts with no text; refresh sets the localised label.
    m_copyButton = new QVButtonWidget(QString(), copyButtonOptions(), nullptr, std::nullopt, true, this);
    column->addWidget(m_copyButton);

    // Placed over the layout by resizeEvent.
    m_spinner = new LoadingIndicator(40, QuorvinTheme::of().primary, 3, this);
    m_closeBox = new QWidget(this);
    m_closeBox->setFixedSize(56, 56);
    // The close button calls closePanel; the second callback reruns refresh.
    embedCloseButton(m_model->closeButtonWidgetModel, this, m_closeBox, [this] { closePanel(); },
                     [this] { refresh(); });

    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();

    // The identifier is read once the panel is on screen; a late answer for a
    // panel that is gone is dropped by the context.
    QTimer::singleShot(0, this, [this] { readIdentifier(); });
}

SystemIDWidgetWidget::~SystemIDWidgetWidget()
{
    m_model->maybeDispose();
}

void SystemIDWidgetWidget::readIdentifier()
{
    // The answer may arrive after the panel is deleted; the guard turns it into a no-op.
    QPointer<SystemIDWidgetWidget> self(this);
    getStableDeviceIDAsync(this, [self](std::optional<QString> id) {
        if (!self)
            return;
        self->m_model->stableDeviceIdResult = id;
        // A missing identifier stays missing here, and refresh shows it as none.
        self->m_model->deviceId = self->m_model->stableDeviceIdResult;
        self->m_model->isLoading = false;
        self->refresh();
    });
}

void SystemIDWidgetWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    m_title->setText(loc.getText(QStringLiteral("ovuvhtuv")));

    const bool loading = m_model->isLoading;
    const QString id = m_model->deviceId.value_or(QString());
    m_identifier->setVisible(!loading);
    // Both a missing and an empty identifier read as none; copyIdentifier skips both cases.
    m_identifier->setText(id.isEmpty() ? QStringLiteral("none") : id);
    m_spinner->setVisible(loading);

    m_copyButton->setText(loc.getText(QStringLiteral("3bi37yn3")));
    // While loading, the button has no action, so a press does nothing.
    if (loading)
        m_copyButton->setOnPressed(nullptr);
    else
        m_copyButton->setOnPressed(QVAsyncCallback(std::function<void()>([this] { copyIdentifier(); })));
    update();
}

void SystemIDWidgetWidget::copyIdentifier()
{
    const std::optional<QString> id = m_model->deviceId;
    // In this case nothing is copied and the panel stays open.
    if (!id || id->isEmpty())
        return;
    QApplication::clipboard()->setText(*id);

    const QVLocalizations loc = QVLocalizations::of(this);
    const QString title = loc.getVariableText({{"en", QStringLiteral("Copied")}, {"ru", QStringLiteral("Скопирован")},
                                               {"es", QStringLiteral("¡Copiada")}, {"de", QStringLiteral("Kopiert")},
                                               {"zh_Hans", QStringLiteral("已复制")}, {"pt", QStringLiteral("Copiado")}});
    const QString text = loc.getVariableText({{"en", QStringLiteral("Code copied to clipboard!")},
                                              {"ru", QStringLiteral("Код скопирован в буфер обмена!")},
                                              {"es", QStringLiteral("¡Código copiado al portapapeles!")},
                                              {"de", QStringLiteral("Code kopiert!")},
                                              {"zh_Hans", QStringLiteral("代码已复制到剪贴板!")},
                                              {"pt", QStringLiteral("Código copiado para a área de transferência!")}});

    // The panel is closed before the alert is queued.
    closePanel();
    // The alert belongs to no panel: the dialog is closed (and may be deleted)
    // by the time the operator reads it.
    QMetaObject::invokeMethod(qApp, [title, text] { showOkPlatformAlert(title, text); }, Qt::QueuedConnection);
}

void SystemIDWidgetWidget::closePanel()
{
    // The signal is emitted in every case. The dialog is ended only when the top-level window is a
    // QDialog, since a stand-alone panel has none to close.
    emit closeRequested();
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->done(QDialog::Accepted);
}

void SystemIDWidgetWidget::resizeEvent(QResizeEvent *)
{
    // Pins the 56 by 56 close box to the top-right corner and raises it above the layout's
    // widgets.
    m_closeBox->move(width() - m_closeBox->width(), 0);
    m_closeBox->raise();
    const QSize s = m_spinner->sizeHint();
    // Centres the spinner at its size hint: in a 400 by 300 panel with a 40 by 40 hint, it lands
    // at 180, 130.
    m_spinner->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    m_spinner->raise();
}

void SystemIDWidgetWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, kPanelColor);
}
