#pragma once
// The trailer dialog: a game's HD trailer over the whole window, with the
// game's title and a close button across the top.
#include "launcher/backend/schema/structs/game_metadata_struct.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class GameInfoDialogModel;
#include "launcher/custom_code/widgets/mac_second_player.h"
class QLabel;
class QuorvinIconButton;
#include "launcher/quorvin/web_content.h"

class GameInfoDialogWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GameInfoDialogWidget(const GameMetadataStruct &game, QWidget *parent = nullptr);
    ~GameInfoDialogWidget() override;

    // The text at "$.video_url_hd" of the game's map; none when the game has
    // no such value.
    static std::optional<QString> trailerAddress(const GameMetadataStruct &game);

    void refresh();

    GameInfoDialogModel *model() const { return m_model.get(); }
    QLabel *titleLabel() const { return m_title; }
    QuorvinIconButton *closeButton() const { return m_close; }
    // The player that was made, if any (only one of them exists).
    QVVideoPlayer *player() const { return m_playerWidget ? m_player : nullptr; }
    MacSecondPlayer *macPlayer() const { return m_macPlayer; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    std::shared_ptr<GameInfoDialogModel> m_model;
    GameMetadataStruct m_game;
    QWidget *m_topRow;
    QLabel *m_emptyText;
    QLabel *m_title;
    QuorvinIconButton *m_close;
    // The player is the module's widget; the pointer guards its interface.
    QPointer<QWidget> m_playerWidget;
    QVVideoPlayer *m_player = nullptr;
    QPointer<MacSecondPlayer> m_macPlayer;
};
