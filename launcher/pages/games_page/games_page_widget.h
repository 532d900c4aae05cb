#pragma once
// The games page: the zone's games as cards (available first), Start and Stop
// of the current version's game server and admin client, and a 3 s check of
// whether the server process runs.
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/widgets/page_frame/page_frame.h"
#include "qv_commons/quorvin_animations.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class BorderWidget2Widget;
class FlowLayout;
class GameCardWidget;
class GamesPageModel;
class NearViewPictures;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVButtonWidget;
class QuorvinIconButton;
class RainbowAnimatedWidget;
class TimedPasses;

class GamesPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GamesPageWidget(QWidget *parent = nullptr);
    ~GamesPageWidget() override;

    GamesPageModel *model() const { return m_model.get(); }
    void refresh();

    // What tests look at.
    QLabel *availableHeading() const { return m_availableHeading; }
    QLabel *unavailableHeading() const { return m_unavailableHeading; }
    QList<GameCardWidget *> cards() const { return m_cards; }
    QWidget *loadingOverlay() const { return m_loadingOverlay; }
    QVButtonWidget *startButton() const { return m_startButton; }
    QVButtonWidget *stopButton() const { return m_stopButton; }
    QWidget *startPanel() const { return m_startPanel; }
    QWidget *stopPanel() const { return m_stopPanel; }
    RainbowAnimatedWidget *startRainbow() const { return m_startRainbow; }
    QWidget *runningIndicator() const { return m_runningIndicator; }
    QuorvinIconButton *reloadButton() const { return m_reloadButton; }
    const AnimationsMap &animationsMap() const { return m_animations; }
    QWidget *contentArea() const { return m_frame.content; }
    QScrollArea *scrollArea() const { return m_scroll; }
    TimedPasses *cardPasses() const { return m_cardPasses; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    QWidget *buildPanels(QWidget *parent);
    void onPageLoad();
    void startServerCheck();
    void checkServer();
    void rebuildCardsIfChanged();
    void addCard(const GameMetadataStruct &game);
    void showCardState(GameCardWidget *card);
    void placeOverlays();
    void setHoveredPanel(int panel, bool entered);
    void setHoveredGame(const GameMetadataStruct &game, bool entered);

    // The steps of Start and Stop; `done` ends the Start button's spinner.
    void start(std::function<void()> done);
    void launchServer(const QString &systemName, std::function<void()> next);
    void launchAdminApp(const QString &systemName);
    void stop();

    std::shared_ptr<GamesPageModel> m_model;
    AnimationsMap m_animations;
    // Fixed at the first draw: white at half alpha when a version was chosen.
    std::optional<QColor> m_shimmerColor;
    PageFrameWithRail m_frame;

    QLabel *m_availableHeading = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QWidget *m_availableDivider = nullptr;
    QWidget *m_availableCardsBox = nullptr;
    FlowLayout *m_availableCards = nullptr;
    QWidget *m_unavailableRow = nullptr;
    QLabel *m_unavailableHeading = nullptr;
    QWidget *m_unavailableCardsBox = nullptr;
    FlowLayout *m_unavailableCards = nullptr;
    QList<GameCardWidget *> m_cards;
    std::optional<QList<GameMetadataStruct>> m_shownGames;
    // Of the games shown, cards built or not yet.
    bool m_anyAvailable = false;
    bool m_anyUnavailable = false;
    // Builds the cards in short passes: 200 cards with pictures built at
    // once held the page up for two seconds.
    TimedPasses *m_cardPasses = nullptr;
    // Only the cards near the view hold their pictures.
    NearViewPictures *m_cardPictures = nullptr;
    QWidget *m_loadingOverlay = nullptr;
    QLabel *m_loadingText = nullptr;

    QWidget *m_panels = nullptr;
    QWidget *m_startPanel = nullptr;
    RainbowAnimatedWidget *m_startRainbow = nullptr;
    QVButtonWidget *m_startButton = nullptr;
    QWidget *m_stopPanel = nullptr;
    QPointer<BorderWidget2Widget> m_stopFrame;
    QVButtonWidget *m_stopButton = nullptr;
    QWidget *m_runningIndicator = nullptr;
    QLabel *m_runningText = nullptr;
    QuorvinIconButton *m_reloadButton = nullptr;
};
