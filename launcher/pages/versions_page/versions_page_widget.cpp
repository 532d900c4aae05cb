/*
 * Runs the versions page. It lists the backend's versions as cards, largest release date first,
 * offers folders under the downloads root that no listed version claims for opening or deletion,
 * and floats an install panel and a reload button over the content. refresh is the one place that
 * turns app state and page model into widgets, and events, callbacks and dialog results end by
 * calling it. After the first frame, runOpeningSequence fetches device and versions when a reload
 * is due. finishOpening then scans the folders and may start the first-steps walkthrough, whose
 * controller lives in the model so dispose can end it.
 */
#include "launcher/pages/versions_page/versions_page_widget.h"

#include "launcher/actions/get_device.h"
#include "launcher/actions/get_versions.h"
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/dialogs/change_log_dialog/show_change_log_dialog.h"
#include "launcher/dialogs/update_software_dialog/show_update_software_dialog.h"
#include "launcher/dialogs/version_sync_dialog/show_version_sync_dialog.h"
#include "launcher/pages/versions_page/untracked_folder_card_widget.h"
#include "launcher/pages/versions_page/versions_page_model.h"
#include "launcher/quorvin/custom_functions.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/rounded_box.h"
#include "launcher/walkthroughs/versions_first_steps.h"
#include "launcher/widgets/border_widget2/border_widget2_widget.h"
#include "launcher/widgets/flow_layout/flow_layout.h"
#include "launcher/widgets/page_frame/page_frame.h"
#include "launcher/widgets/side_nav/side_nav_model.h"
#include "qv_commons/display_text.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QColor kRed = QuorvinTheme::of().primary;
const QColor kRule = QuorvinTheme::of().simon2;
constexpr QSize kInstallPanelSize{350, 92};

// One title shared by every failure alert on this page.
QString failedTitle()
{
    return QVLocalizations::of().getVariableText({{"en", QStringLiteral("Failed")},
                                                  {"ru", QStringLiteral("Отказано")},
                                                  {"es", QStringLiteral("Fallido")},
                                                  {"de", QStringLiteral("Fehlgeschlagen")},
                                                  {"zh_Hans", QStringLiteral("失败")},
                                                  {"pt", QStringLiteral("Falha")}});
}

// A one-pixel line filled with the rule colour through its palette; without autofill a plain
// QWidget paints no background.
QWidget *rule(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, kRule);
    line->setPalette(palette);
    return line;
}

// Width 350 - 48 = 302 leaves 24 pixels on each side of the panel, matching the geometry the
// constructor gives the button.
QVButtonOptions installButtonOptions()
{
    QVButtonOptions o;
    QVTextStyle text = QuorvinTheme::of().titleSmall();
    text.fontFamily = QuorvinTheme::kDisplayFont;
    text.color = QuorvinTheme::of().info;
    o.textStyle = text;
    o.height = 42;
    o.width = kInstallPanelSize.width() - 48;
    o.color = kRed;
    o.disabledColor = QuorvinTheme::of().alternate;
    o.disabledTextColor = QuorvinTheme::of().secondaryText;
    o.iconColor = QuorvinTheme::of().info;
    o.iconPadding = QMarginsF(0, 0, 8, 0);
    o.borderRadius = QVCornerRadii::all(8);
    return o;
}

} // namespace

VersionsPageWidget::VersionsPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VersionsPage"));
    m_model = createModel<VersionsPageModel>(this);
    QVAppState *state = QVAppState::instance();
    const auto theme = QuorvinTheme::of(this);

    // The shimmer's colour is settled when the page is first drawn.
    m_installShimmerColor = state->currentGameVersion().systemName().isEmpty() ? QColor(Qt::transparent)
                                                                               : QuorvinTheme::of().shimmer;
    // The animation is built with the colour chosen above and stored under its key;
    // animateOnPageLoad later reads it back from m_animations.
    m_animations.insert(QStringLiteral("buttonOnPageLoadAnimation"), buttonShimmerAnimation(m_installShimmerColor));

    QPointer<VersionsPageWidget> self(this);
    // The callback reaches the page only through a guarded pointer, so a call arriving after the
    // page is destroyed does nothing.
    const PageFrameWithRail frame = setUpPageFrame(this, m_model->sideNavModel, 3, [self] {
        if (self)
            self->refresh();
    });
    m_rail = frame.rail;
    m_content = frame.content;
    // The content's resize and show events keep the floating install panel and reload button in
    // place; see eventFilter.
    m_content->installEventFilter(this);

    // Index 0 is the loading view and index 1 the scrolling list, in the order both are added
    // below; refresh switches between them on isDataLoading.
    m_stack = new QStackedWidget(m_content);
    frame.layout->addWidget(m_stack, 1);
    // The list ends above the install panel: no card and no part of the
    // scroll bar ever lies under it.
    frame.layout->setContentsMargins(0, 0, 0, 24 + kInstallPanelSize.height());

    m_loadingView = new QWidget(m_stack);
    auto *loading = new QVBoxLayout(m_loadingView);
    loading->setSpacing(4);
    loading->addStretch(1);
    loading->addWidget(new LoadingIndicator(40, kRed, 4, m_loadingView), 0, Qt::AlignHCenter);
    m_loadingText = new QLabel(m_loadingView);
    m_loadingText->setTextFormat(Qt::PlainText);
    theme.bodyMedium().applyTo(m_loadingText);
    loading->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    loading->addStretch(1);
    m_stack->addWidget(m_loadingView);

    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("versionsList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list widget is handed to the scroll area, and widgetResizable makes it follow the
    // viewport width so the flow layouts wrap the cards.
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(32, 32, 32, 24);
    column->setSpacing(16);
    auto *headingRow = new QHBoxLayout;
    m_heading = makePlainLabel(list, QuorvinTheme::of().headlineSmall());
    headingRow->addWidget(m_heading);
    headingRow->addStretch(1);
    m_pinLabel = new QLabel(list);
    m_pinLabel->setTextFormat(Qt::PlainText);
    theme.titleSmall().applyTo(m_pinLabel);
    headingRow->addWidget(m_pinLabel);
    headingRow->addSpacing(8);
    m_pinValue = new QLabel(list);
    m_pinValue->setObjectName(QStringLiteral("pinValue"));
    m_pinValue->setTextFormat(Qt::PlainText);
    QVTextStyle pinStyle = theme.titleSmall();
    pinStyle.color = kRed;
    pinStyle.applyTo(m_pinValue);
    headingRow->addWidget(m_pinValue);
    column->addLayout(headingRow);
    column->addWidget(rule(list));
    // Version cards and folder cards live in two flow layouts, which the rebuild methods empty and
    // refill.
    m_versionsBox = new QWidget(list);
    m_versionsFlow = new FlowLayout(m_versionsBox);
    m_versionsFlow->setContentsMargins(0, 8, 0, 8);
    column->addWidget(m_versionsBox);
    m_outdatedHeading = makePlainLabel(list, QuorvinTheme::of().headlineSmall());
    column->addWidget(m_outdatedHeading);
    m_outdatedRule = rule(list);
    column->addWidget(m_outdatedRule);
    m_foldersBox = new QWidget(list);
    m_foldersFlow = new FlowLayout(m_foldersBox);
    m_foldersFlow->setContentsMargins(0, 8, 0, 8);
    column->addWidget(m_foldersBox);
    column->addStretch(1);
    scroll->setWidget(list);
    // The content area's colour shows through the list.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_stack->addWidget(scroll);

    // The install panel's ground: dark, the two left corners rounded.
    m_installPanel = new QVRoundedBox({QuorvinTheme::of().clay, {16, 0, 16, 0}, std::nullopt}, m_content);
    m_installPanel->setObjectName(QStringLiteral("installPanel"));
    m_installPanel->setFixedSize(kInstallPanelSize);
    // The filter turns the panel's Enter and Leave events into installPanelHover, which widens the
    // rainbow frame's border from 2 to 3.
    m_installPanel->installEventFilter(this);
    m_installFrame = new RainbowAnimatedWidget(
        kInstallPanelSize.width(), kInstallPanelSize.height(),
        [] { return new BorderWidget2Widget(2, QuorvinTheme::of().simon, 16); }, false, m_installPanel);
    m_installFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_installFrame->setGeometry(m_installPanel->rect());
    // Created with no callback; refresh attaches one only while a version is chosen.
    m_installButton = new QVButtonWidget(QString(), installButtonOptions(), nullptr,
                                         QVIcon::glyph(QuorvinTheme::kUploadFont, 0xE802, 24), false, m_installPanel);
    m_installButton->setObjectName(QStringLiteral("installButton"));
    animateOnPageLoad(m_installButton, m_animations.value(QStringLiteral("buttonOnPageLoadAnimation")));
    // Vertically centred: (92 - 42) / 2 = 25 pixels from the top, and 24 from each side.
    m_installButton->setGeometry(24, (kInstallPanelSize.height() - 42) / 2, kInstallPanelSize.width() - 48, 42);

    QuorvinIconButton::Params reload;
    reload.icon = QVIcon::material(0xe41a, 21, QuorvinTheme::of().info); // rotate_right
    reload.buttonSize = 40;
    reload.borderRadius = 8;
    reload.showLoadingIndicator = true;
    // done is called on every path, also when the page is already gone, so the button's callback
    // always completes.
    reload.onPressed = QVAsyncCallback([self](QVAsyncCallback::Done done) {
        if (self)
            self->refreshVersions(done);
        else
            done();
    });
    // Parented to the page, not the content, so placeOverlays places it against the rail's edge in
    // page coordinates.
    m_refreshButton = new QuorvinIconButton(std::move(reload), this);
    m_refreshButton->setObjectName(QStringLiteral("refreshVersions"));

    // The third walkthrough target, over the rail's Games entry; taps pass.
    m_gamesEntryBox = new QWidget(this);
    m_gamesEntryBox->setObjectName(QStringLiteral("gamesEntryTarget"));
    m_gamesEntryBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The target is visible only while isWalkthroughActive is set; see refresh.
    m_gamesEntryBox->setProperty("walkthroughKey", versions_first_steps::kGamesEntryKey);
    m_gamesEntryBox->setGeometry(0, 175, 300, 44);

    // Any app state change and any language change redraw the page through refresh.
    connect(state, &QVAppState::changed, this, &VersionsPageWidget::refresh);
    QVLanguageController::follow(this, [this] { refresh(); });
    // This refresh runs before the opening sequence, so the page at once shows the list already in
    // the state, or the loading view.
    refresh();

    // The opening sequence runs once the first frame is up.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->runOpeningSequence();
    });
}

VersionsPageWidget::~VersionsPageWidget()
{
    // The model is shared: walkthrough callbacks lock it through a weak pointer, so it may outlive
    // the page.
    m_model->dispose();
}

QList<VersionStruct> VersionsPageWidget::orderedVersions(const QList<VersionStruct> &versions)
{
    // Sorted ascending by the release date text and then reversed, so the largest string comes
    // first. Because the sort is stable, two versions with equal dates end up in the reverse of
    // their input order.
    QList<VersionStruct> ordered = versions;
    std::stable_sort(ordered.begin(), ordered.end(), [](const VersionStruct &a, const VersionStruct &b) {
        return a.releaseDate() < b.releaseDate(); // UTF-16 code units, no date parsing
    });
    std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

VersionCardWidget::Marks VersionsPageWidget::marksOf(const VersionStruct &version, const QString &currentVersion,
                                                     const QStringList &viewedVersions,
                                                     const std::optional<QString> &hoveredCardName)
{
    VersionCardWidget::Marks marks;
    // current compares version(), while viewed and hovered compare systemName(), the key also used
    // by the viewed list and the hover state.
    marks.current = version.version() == currentVersion;
    marks.viewed = viewedVersions.contains(version.systemName());
    marks.hovered = hoveredCardName && *hoveredCardName == version.systemName();
    return marks;
}

void VersionsPageWidget::runOpeningSequence()
{
    QVAppState *state = QVAppState::instance();
    // With no reload due, the opening reuses the list already in the state and goes straight to
    // the folder scan.
    if (!state->isVersionsReloadRequired) {
        finishOpening(false, false);
        return;
    }
    // Switches the stack to the loading view until finishOpening clears the flag.
    state->isDataLoading = true;
    refresh();
    QPointer<VersionsPageWidget> self(this);
    // Device first, then versions; each step checks the guarded pointer, so a page closed during a
    // fetch drops the rest of the sequence.
    getDevice(this, [self] {
        if (!self)
            return;
        getVersions(self, [self](bool ok) {
            if (!self)
                return;
            self->refresh();
            self->finishOpening(true, ok);
        });
    });
}

void VersionsPageWidget::finishOpening(bool fetchDue, bool fetchSucceeded)
{
    QVAppState *state = QVAppState::instance();
    // A folder is outdated only against a list known good: this opening's
    // fetch succeeded, or none was due and a list is there. Otherwise every
    // real version folder would be offered for deletion.
    const bool listKnownGood = fetchDue ? fetchSucceeded : !state->versions.isEmpty();
    // Cases: a fetch that was due and failed gives no folders, and so does no fetch with an empty
    // version list. Otherwise the downloads root is scanned.
    const QStringList found = listKnownGood ? untrackedVersionFolders() : QStringList();
    // The opening's scan is kept apart from untrackedFolders, which a deletion later overwrites.
    m_model->untrackedDirectoriesAtOpening = found;
    // A failed fetch stays due, so the next opening tries again.
    if (!fetchDue || fetchSucceeded)
        state->isVersionsReloadRequired = false;
    state->isDataLoading = false;
    m_model->untrackedFolders = found;
    refresh();
    // Emitted after the list and folders are drawn and before any walkthrough starts.
    emit openingListed();
    if (!state->isVersionsWalkthroughCompleted())
        startWalkthrough();
}

void VersionsPageWidget::startWalkthrough()
{
    // The two refreshes differ. The first shows the games entry target while no controller exists;
    // the second, after the controller is made, puts the walkthrough keys on the first Open button
    // and the install button.
    m_model->isWalkthroughActive = true;
    refresh();
    m_model->versionsFirstStepsController = createPageWalkthrough();
    refresh();
    // Shown once the keyed controls have their places.
    QPointer<VersionsPageWidget> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_model->versionsFirstStepsController)
            return;
        // Flushes pending layout requests so the targets' geometries are settled before the
        // overlay is shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        self->m_model->versionsFirstStepsController->show(self->window());
    });
}

WalkthroughController *VersionsPageWidget::createPageWalkthrough()
{
    QPointer<VersionsPageWidget> self(this);
    std::weak_ptr<VersionsPageModel> weakModel = m_model;
    // The model is held weakly and the page through a guarded pointer, because finish may run
    // while the page goes or after it is gone.
    auto onFinish = [self, weakModel] {
        const std::shared_ptr<VersionsPageModel> model = weakModel.lock();
        if (!model)
            return;
        // During the page's disposal only the flag is written: no widget is touched.
        const bool redraw = !model->isPageGoing;
        // Order matters. The first refresh runs with the controller gone and clears the
        // walkthrough keys; only then is the walkthrough recorded as done, and the second refresh
        // hides the games entry target.
        if (model->versionsFirstStepsController)
            model->versionsFirstStepsController->deleteLater();
        model->versionsFirstStepsController = nullptr;
        if (redraw && self)
            self->refresh();
        QVAppState::instance()->setIsVersionsWalkthroughCompleted(true);
        model->isWalkthroughActive = false;
        if (redraw && self)
            self->refresh();
    };
    // A skip keeps the controller: leaving the page finishes it, and only
    // then is the walkthrough marked done.
    auto onSkip = [self, weakModel] {
        if (const std::shared_ptr<VersionsPageModel> model = weakModel.lock())
            model->isWalkthroughActive = false;
        // The redraw waits for the event loop, and the guarded pointer drops it if the page is
        // gone first.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->refresh();
        });
        return true;
    };
    // The controller is parented to the page; the model keeps only a guarded pointer to it.
    return new WalkthroughController(createWalkthroughTargets(), onFinish, onSkip, this);
}

void VersionsPageWidget::refreshVersions(std::function<void()> done)
{
    QVAppState *state = QVAppState::instance();
    // A reload is marked due before fetching, and this path never clears it, so the next opening
    // fetches again and rescans the folders.
    state->isVersionsReloadRequired = true;
    state->isDataLoading = true;
    refresh();
    QPointer<VersionsPageWidget> self(this);
    // The fetch result is ignored: the loading flag is cleared either way, and the folder list is
    // not rescanned here.
    getVersions(this, [self, state, done](bool) {
        state->isDataLoading = false;
        if (self)
            self->refresh();
        if (done)
            done();
    });
}

void VersionsPageWidget::openVersion(const VersionStruct &version)
{
    QPointer<VersionsPageWidget> self(this);
    const QString name = version.systemName();
    // The dialog gets the copy made by getVersionCopy; only the system name is kept for the close
    // callback.
    showVersionSyncDialog(getVersionCopy(version), window(), VersionSyncDialogOptions{QSize(375, 262), false},
                          [self, name] {
                              if (self)
                                  self->versionDialogClosed(name);
                          });
}

void VersionsPageWidget::versionDialogClosed(const QString &systemName)
{
    QVAppState *state = QVAppState::instance();
    // The version becomes viewed when its dialog first closes; later closes change nothing and
    // skip the redraw.
    if (!state->viewedVersions().contains(systemName)) {
        state->addToViewedVersions(systemName);
        refresh();
    }
}

void VersionsPageWidget::showChangelog(const VersionStruct &version)
{
    showChangeLogDialog(this, version.version(), version.changelog());
}

void VersionsPageWidget::openFolder(const QString &name)
{
    const QVLocalizations loc = QVLocalizations::of(this);
    const bool ok = showOkCancelDialogue(
        loc.getVariableText({{"en", QStringLiteral("Open the folder")}, {"ru", QStringLiteral("Открыть папку")},
                             {"es", QStringLiteral("Abra la carpeta")}, {"de", QStringLiteral("Öffnen Sie den Ordner")},
                             {"zh_Hans", QStringLiteral("打开文件夹")}, {"pt", QStringLiteral("Abrir a pasta")}}),
        loc.getVariableText({{"en", QStringLiteral("Do you really want to open the \"version\" folder?")},
                             {"ru", QStringLiteral("Вы действительно хотите открыть папку этой версии?")},
                             {"es", QStringLiteral("¿Realmente quieres abrir la carpeta de versiones?")},
                             {"de", QStringLiteral("Möchten Sie den Ordner „Version“ wirklich öffnen?")},
                             {"zh_Hans", QStringLiteral("您确定要打开版本文件夹吗？")},
                             {"pt", QStringLiteral("Você realmente deseja abrir a pasta da versão?")}}));
    // The answer is kept in the model whether or not the folder is opened.
    m_model->openFolderAnswer = ok;
    if (ok)
        openUntrackedDirectory(getDownloadsPath(), name);
    refresh();
}

void VersionsPageWidget::deleteFolder(const QString &name)
{
    const QVLocalizations loc = QVLocalizations::of(this);
    // The operator sees which folder goes; a name the removal would refuse is
    // refused here, with its reason, instead of asking in vain.
    QString reason;
    // For a name the removal would refuse, this gives no path and fills reason; otherwise the
    // resolved path is shown under the question.
    const auto path = untrackedDirectoryPath(getDownloadsPath(), name, &reason);
    if (!path) {
        showOkPlatformAlert(failedTitle(), qv::displayText(reason, qv::kDescriptionChars));
        refresh();
        return;
    }
    const QString question =
        loc.getVariableText({{"en", QStringLiteral("Do you really want to remove the versions folder?")},
                             {"ru", QStringLiteral("Вы действительно хотите удалить папку этой версии?")},
                             {"es", QStringLiteral("¿Realmente quieres eliminar la carpeta de la versión?")},
                             {"de", QStringLiteral("Möchten Sie den Ordner der Version wirklich entfernen?")},
                             {"zh_Hans", QStringLiteral("您确定要删除版本文件夹吗？")},
                             {"pt", QStringLiteral("Você realmente deseja remover a pasta da versão?")}})
        + QStringLiteral("\n\n") + qv::displayText(*path, qv::kDescriptionChars);
    // A folder's name is outside text.
    const bool yes = showDeleteDialogue(qv::displayText(name, qv::kNameChars), question);
    m_model->deleteFolderAnswer = yes;
    if (yes) {
        QPointer<VersionsPageWidget> self(this);
        // The result is ignored: after success or failure the downloads root is rescanned, and the
        // new list replaces both the shown folders and the after-deletion record.
        deleteDirectory(getDownloadsPath(), name, this, [self](bool, const QString &) {
            if (!self)
                return;
            const QStringList found = untrackedVersionFolders();
            self->m_model->untrackedDirectoriesAfterDeletion = found;
            self->m_model->untrackedFolders = found;
            self->refresh();
        });
    }
    // This refresh covers the dialog's answer in every case; the deletion's callback refreshes
    // again with the rescanned list.
    refresh();
}

void VersionsPageWidget::installGames()
{
    const VersionStruct current = QVAppState::instance()->currentGameVersion();
    const QVLocalizations loc = QVLocalizations::of(this);
    // Installing needs a synchronized current version; otherwise only the alert shows.
    if (!current.isSynchronized()) {
        showOkPlatformAlert(
            failedTitle(),
            loc.getVariableText(
                {{"en", QStringLiteral("The selected game version is not synchronized yet. Please, synchronize it.")},
                 {"ru",
                  QStringLiteral("Выбранная версия игры еще не синхронизирована.. Пожалуйста, синхронизируйте её.")},
                 {"es", QStringLiteral(
                            "La versión del juego seleccionada aún no está sincronizada. Por favor, sincronízala.")},
                 {"de",
                  QStringLiteral(
                      "Die ausgewählte Spielversion ist noch nicht synchronisiert. Bitte synchronisieren Sie sie.")},
                 {"zh_Hans", QStringLiteral("所选游戏版本尚未同步。请进行同步。")},
                 {"pt", QStringLiteral(
                            "A versão do jogo selecionada ainda não está sincronizada. Por favor, sincronize-a.")}}));
        refresh();
        return;
    }
    const QString path = currentFolderRule().gameFilePath(current.systemName(), QStringLiteral("install.bat"));
    if (path.isEmpty()) {
        // A system name or zone code that is not one plain folder name: nothing runs.
        QString reason;
        // Called only to fill reason; the folder it returns is discarded.
        currentFolderRule().versionFolder(current.systemName(), &reason);
        showOkPlatformAlert(failedTitle(), reason);
        refresh();
        return;
    }
    // Kept in the model before the dialog opens; the dialog's close callback redraws the page.
    m_model->installScriptPath = path;
    QPointer<VersionsPageWidget> self(this);
    showUpdateSoftwareDialog(this, path, [self] {
        if (self)
            self->refresh();
    });
}

void VersionsPageWidget::rebuildVersionCards()
{
    // Every old card is removed before new ones are built. m_versionCards must follow the flow's
    // order, because refresh gives the walkthrough key to entry 0.
    m_versionsFlow->clear();
    m_versionCards.clear();
    QPointer<VersionsPageWidget> self(this);
    for (const VersionStruct &version : std::as_const(m_shownVersions)) {
        auto *card = new VersionCardWidget(
            version,
            [self, version] {
                if (self)
                    self->openVersion(version);
            },
            [self, version] {
                if (self)
                    self->showChangelog(version);
            },
            m_versionsBox);
        const QString name = version.systemName();
        // The page is the connection's context, so the connection ends with the page. The hover
        // name is shared with folder cards, and leaving a card clears it whichever card set it.
        connect(card, &VersionCardWidget::hoverChanged, this, [this, name](bool entered) {
            m_model->hoveredCardName = entered ? std::optional<QString>(name) : std::nullopt;
            refresh();
        });
        m_versionsFlow->addWidget(card);
        m_versionCards.append(card);
    }
}

// Mirrors rebuildVersionCards for folder names; the name is the card's hover key and the argument
// of its open and delete actions.
void VersionsPageWidget::rebuildFolderCards()
{
    m_foldersFlow->clear();
    m_folderCards.clear();
    QPointer<VersionsPageWidget> self(this);
    for (const QString &name : std::as_const(m_shownFolders)) {
        auto *card = new UntrackedFolderCardWidget(
            name,
            [self, name] {
                if (self)
                    self->openFolder(name);
            },
            [self, name] {
                if (self)
                    self->deleteFolder(name);
            },
            m_foldersBox);
        connect(card, &UntrackedFolderCardWidget::hoverChanged, this, [this, name](bool entered) {
            m_model->hoveredCardName = entered ? std::optional<QString>(name) : std::nullopt;
            refresh();
        });
        m_foldersFlow->addWidget(card);
        m_folderCards.append(card);
    }
}

void VersionsPageWidget::refresh()
{
    const QVAppState *state = QVAppState::instance();
    const QVLocalizations loc = QVLocalizations::of(this);
    const VersionsPageModel &m = *m_model;
    // The loading view shows while data loads, the list otherwise.
    m_stack->setCurrentIndex(state->isDataLoading ? 0 : 1);
    m_loadingText->setText(loc.getText(QStringLiteral("zlgne3jm")));
    m_heading->setText(loc.getText(QStringLiteral("a4p1lpkx")));
    m_outdatedHeading->setText(loc.getText(QStringLiteral("u40kmg6r")));

    // The PIN is a credential: only its length shows.
    const QString pin = state->pinCode();
    m_pinLabel->setText(loc.getText(QStringLiteral("42bgj9sl")));
    // Example: a four-character PIN shows four bullets; an empty PIN hides both labels.
    m_pinValue->setText(QString(pin.size(), QChar(0x2022)));
    m_pinLabel->setVisible(!pin.isEmpty());
    m_pinValue->setVisible(!pin.isEmpty());

    QList<VersionStruct> ordered = orderedVersions(state->versions);
    // Cards beyond qv::kListCards are cut. The log line is written only when the overflowing count
    // differs from the last one logged, so repeated refreshes do not repeat it.
    if (ordered.size() > qv::kListCards) {
        if (ordered.size() != m_leftOutVersionsOf)
            logMessage(qv::leftOutLine(QStringLiteral("Versions"), ordered.size(), qv::kListCards));
        m_leftOutVersionsOf = ordered.size();
        ordered.resize(qv::kListCards);
    }
    // Cards are rebuilt only when the shown list changes or the card count differs from it;
    // hover-driven refreshes reuse the same widgets.
    if (ordered != m_shownVersions || m_versionCards.size() != ordered.size()) {
        m_shownVersions = ordered;
        rebuildVersionCards();
    }
    const QString current = state->currentGameVersion().version();
    const QStringList viewed = state->viewedVersions();
    const QString changelogLabel = loc.getText(QStringLiteral("x6ej78nx"));
    const QString openLabel = loc.getText(QStringLiteral("8f8okrsr"));
    // Marks and texts are pushed on every refresh; setMarks returns early when the marks are
    // unchanged.
    for (int i = 0; i < m_versionCards.size(); ++i) {
        VersionCardWidget *card = m_versionCards.at(i);
        card->setMarks(marksOf(card->version(), current, viewed, m.hoveredCardName));
        card->setTexts(changelogLabel, openLabel);
        // Step 1 of the walkthrough marks the first card's Open button.
        if (i == 0 && m.versionsFirstStepsController)
            addWalkthrough(card->openButton(), versions_first_steps::kOpenButtonKey, m.versionsFirstStepsController);
        else
            card->openButton()->setProperty("walkthroughKey", QVariant());
    }
    m_versionsBox->setVisible(!ordered.isEmpty());

    // A folder a listed version claims is never offered as outdated, also
    // after the refresh button brought a new list without a rescan.
    QStringList folders;
    // Example: for folders alpha and beta and a listed version whose system name is beta, only
    // alpha is offered.
    for (const QString &name : m.untrackedFolders) {
        const bool claimed = std::any_of(ordered.cbegin(), ordered.cend(),
                                         [&name](const VersionStruct &v) { return v.systemName() == name; });
        if (!claimed)
            folders.append(name);
    }
    // The same card cap and once-per-count log as for versions.
    if (folders.size() > qv::kListCards) {
        if (folders.size() != m_leftOutFoldersOf)
            logMessage(qv::leftOutLine(QStringLiteral("Outdated folders"), folders.size(), qv::kListCards));
        m_leftOutFoldersOf = folders.size();
        folders.resize(qv::kListCards);
    }
    if (folders != m_shownFolders || m_folderCards.size() != folders.size()) {
        m_shownFolders = folders;
        rebuildFolderCards();
    }
    // Only the card whose name equals the hover name is drawn hovered; version and folder names
    // share this one field.
    for (UntrackedFolderCardWidget *card : std::as_const(m_folderCards))
        card->setHovered(m.hoveredCardName && *m.hoveredCardName == card->name());
    m_outdatedHeading->setVisible(!folders.isEmpty());
    m_outdatedRule->setVisible(!folders.isEmpty());
    m_foldersBox->setVisible(!folders.isEmpty());

    // A version counts as chosen when its system name is not empty. Then the rainbow frame
    // animates and the install button gets its callback; otherwise it gets an empty one.
    const bool versionChosen = !state->currentGameVersion().systemName().isEmpty();
    m_installFrame->setAnimate(versionChosen);
    // The border grows from 2 to 3 pixels while the pointer is over the install panel.
    if (auto *border = qobject_cast<BorderWidget2Widget *>(m_installFrame->child()))
        border->setBorderWidth(m.installPanelHover == std::optional<int>(0) ? 3 : 2);
    m_installButton->setText(loc.getText(QStringLiteral("4wqz4ndl")));
    QPointer<VersionsPageWidget> self(this);
    m_installButton->setOnPressed(versionChosen ? QVAsyncCallback(std::function<void()>([self] {
                                      if (self)
                                          self->installGames();
                                  }))
                                                : QVAsyncCallback());
    // The install button keeps its key whenever a controller exists, also after a skip, because a
    // skip keeps the controller.
    if (m.versionsFirstStepsController)
        addWalkthrough(m_installButton, versions_first_steps::kInstallButtonKey, m.versionsFirstStepsController);
    else
        m_installButton->setProperty("walkthroughKey", QVariant());

    // Tied to the active flag, not to the controller, so a skip hides the target while the
    // controller still exists.
    m_gamesEntryBox->setVisible(m.isWalkthroughActive);
    placeOverlays();
}

void VersionsPageWidget::placeOverlays()
{
    // The panel sits at the content's bottom-right corner, 24 pixels above its bottom edge: in a
    // 1000 by 700 content area it lands at x 650, y 584.
    if (m_content)
        m_installPanel->move(m_content->width() - kInstallPanelSize.width(),
                             m_content->height() - 24 - kInstallPanelSize.height());
    // Raised on each call so it stays above the stacked list.
    m_installPanel->raise();
    const bool railShown = m_rail && m_rail->isVisible();
    m_refreshButton->setVisible(railShown);
    if (railShown) {
        const QRect rail(m_rail->mapTo(this, QPoint()), m_rail->size());
        // The 40-pixel button ends 12 pixels left of the rail's right edge and 24 above the page
        // bottom. For a rail ending at x 299 on an 800-high page it is at x 248, y 736.
        m_refreshButton->setGeometry(rail.right() + 1 - 12 - 40, height() - 24 - 40, 40, 40);
        m_refreshButton->raise();
    }
    m_gamesEntryBox->raise();
}

bool VersionsPageWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Show is handled as well as Resize, so the overlays are placed when the content first becomes
    // visible.
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeOverlays();
    if (watched == m_installPanel && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        // Enter stores 0 and Leave clears the value; refresh reads 0 as hovered.
        m_model->installPanelHover = event->type() == QEvent::Enter ? std::optional<int>(0) : std::nullopt;
        refresh();
    }
    // No event is consumed here.
    return QWidget::eventFilter(watched, event);
}

void VersionsPageWidget::resizeEvent(QResizeEvent *)
{
    // The page's own resize also moves the reload button, which is placed in page coordinates.
    placeOverlays();
}
