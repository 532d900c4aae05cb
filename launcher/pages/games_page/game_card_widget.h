#pragma once
// One game of the games page: preview, title and genre, the "12+" badge, the
// description and "Watch Trailer"; an available game also has a shadow and an
// info button. The hover frame is the page's to set, and so is whether the
// preview is loaded and held (it starts not held).
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/quorvin/qv_async_callback.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class AutoSizeText;
class GrayColoredImage;
class QLabel;
class QVButtonWidget;
class QVNetworkImageView;
class QuorvinIconButton;

class GameCardWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 400;

    struct Handlers
    {
        std::function<void(bool entered)> onHover;
        // Awaited: the trailer button shows its spinner until `done`.
        QVAsyncCallback onWatchTrailer;
        std::function<void()> onInfo;
    };

    GameCardWidget(const GameMetadataStruct &game, bool available, Handlers handlers, QWidget *parent = nullptr);

    const GameMetadataStruct &game() const { return m_game; }
    bool isAvailable() const { return m_available; }

    // Texts in the current language.
    void refresh();
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    // Held, the preview is fetched and kept; not held, it gives its decoded
    // picture back and keeps its address. Lower priorities load first.
    void setPictureHeld(bool held, qint64 loadPriority = 0);
    bool isPictureHeld() const;
    QVNetworkImageView *pictureView() const { return m_picture; }
    // Unavailable cards only: their preview in grey.
    void setPreviewGray(bool gray);
    bool isPreviewGray() const;

    QVButtonWidget *trailerButton() const { return m_trailer; }
    QuorvinIconButton *infoButton() const { return m_info; }
    QLabel *badge() const { return m_badge; }
    AutoSizeText *titleText() const { return m_title; }
    QWidget *descriptionView() const { return m_description; }
    // The description as drawn (its lines cut at three on an available card).
    QString displayedDescription() const;

    // An available card's shadow is painted by the box the cards sit in
    // (GameCardsBox), from one picture made once: a drop-shadow effect drew
    // the whole card off screen and blurred it on every repaint.
    bool hasShadow() const { return m_available; }
    // Where the shadow picture goes, in the parent's coordinates.
    QRect shadowGeometry() const;
    static QPixmap shadowPixmap(qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent *) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    GameMetadataStruct m_game;
    bool m_available;
    Handlers m_handlers;
    bool m_hovered = false;

    GrayColoredImage *m_grayPreview = nullptr;
    QVNetworkImageView *m_picture = nullptr;
    AutoSizeText *m_title;
    QLabel *m_genre;
    QLabel *m_badge;
    QWidget *m_description;
    QuorvinIconButton *m_info = nullptr;
    QVButtonWidget *m_trailer;
    QWidget *m_frame;
};
