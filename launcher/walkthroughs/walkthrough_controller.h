#pragma once
// A coach-mark walkthrough over a window: it shades everything but one target
// control at a time (found by its "walkthroughKey" property), shows that
// step's bubble beside it and "SKIP" at the top right. A tap on the shade or
// on the target goes on; after the last step the walkthrough finishes. The
// window's own title-bar buttons stay outside the shade and keep working.
#include <QColor>
#include "qv_theme/quorvin_theme.h"
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QImage>
#include <QWidget>
#include <functional>

struct WalkthroughTarget
{
    enum class Side { Below, Above, Right };

    QString key;
    Side side = Side::Below;
    // The step's bubble, made when the step is shown; the overlay owns it.
    std::function<QWidget *()> makeContent;
    int contentMargin = 20;
    double holeRadius = 12;
    QColor shadeColor = QuorvinTheme::of().walkthroughShade;
};

class WalkthroughOverlay;

class WalkthroughController : public QObject
{
    Q_OBJECT
public:
    // onSkip answers whether the overlay goes.
    WalkthroughController(QList<WalkthroughTarget> targets, std::function<void()> onFinish,
                          std::function<bool()> onSkip, QObject *parent = nullptr);
    ~WalkthroughController() override;

    // Shows step 1 over `window`; a step whose target is not on screen is left out.
    void show(QWidget *window);
    // Runs the finish handler once and removes the overlay.
    void finish();
    // Runs the skip handler and removes the overlay when it answers true.
    void skip();
    // The next step, or finish after the last one.
    void next();
    // Takes the overlay away without running a handler (the program quits).
    void removeOverlay();

    const QList<WalkthroughTarget> &targets() const { return m_targets; }
    int currentStep() const { return m_step; } // -1 when not shown
    bool isShowing() const { return m_overlay != nullptr; }
    bool isFinished() const { return m_finished; }
    WalkthroughOverlay *overlay() const { return m_overlay; }
    // The target control of a key in `window` (visible ones only), or null.
    static QWidget *findTarget(const QWidget *window, const QString &key);

private:
    void showStep(int step);

    QList<WalkthroughTarget> m_targets;
    std::function<void()> m_onFinish;
    std::function<bool()> m_onSkip;
    QPointer<QWidget> m_window;
    QPointer<WalkthroughOverlay> m_overlay;
    int m_step = -1;
    bool m_finished = false;
};

// The shade with its hole, the bubble and the skip control.
class WalkthroughOverlay : public QWidget
{
    Q_OBJECT
public:
    WalkthroughOverlay(WalkthroughController *controller, QWidget *window);

    void setStep(const WalkthroughTarget &target, QWidget *target_widget);
    QRect holeRect() const;
    QWidget *content() const { return m_content; }
    QWidget *skipButton() const { return m_skip; }
    QWidget *targetWidget() const { return m_target; }
    // The window's minimise, maximise and close buttons, left out of the shade.
    QRegion windowControlsRegion() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void place();

    QPointer<WalkthroughController> m_controller;
    WalkthroughTarget m_targetInfo;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_content;
    QWidget *m_skip;
    // The shade drawn once into a picture, made again only when the window,
    // the hole or its colour changes: the bubble's rainbow repaints through it
    // on every frame, and filling the antialiased outline rasterises it whole
    // however small the repainted part is.
    QImage m_shade;
    QColor m_shadeColour;
    QRect m_shadeFor;
    QRect m_shadeHole;
    double m_shadeRadius = -1;
};
