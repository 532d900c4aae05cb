// The UI kit's widgets under the offscreen platform: sizes, colours and
// texts at a few pixels, animations driven to set times, the buttons' busy
// guard, the drop-downs, the Markdown view and the shared components.
#include "ui_kit_test_helpers.h"
#include "tests/support/paint_counter.h"

#include "launcher/custom_code/widgets/colored_markdown_widget.h"
#include "launcher/custom_code/widgets/gray_colored_image.h"
#include "qv_commons/loading_indicator.h"
#include "launcher/custom_code/widgets/mac_second_player.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/custom_code/widgets/window_button.h"
#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "qv_commons/auto_size_text.h"
#include "qv_commons/cached_drop_shadow.h"
#include "qv_commons/kept_shadow_effect.h"
#include "launcher/quorvin/hover_tracker.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/network_image_view.h"
#include "qv_commons/quorvin_animations.h"
#include "launcher/quorvin/quorvin_drop_down.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/quorvin_language_selector.h"
#include "qv_commons/quorvin_util.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "launcher/quorvin/rounded_box.h"
#include "launcher/widgets/border_widget/border_widget_widget.h"
#include "launcher/widgets/border_widget2/border_widget2_widget.h"
#include "launcher/widgets/calvent/calvent_widget.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "launcher/widgets/empty_list_widget/empty_list_widget_widget.h"
#include "launcher/widgets/image_widget/image_widget_widget.h"
#include "launcher/widgets/start_business_text/start_business_text_widget.h"
#include "launcher/walkthroughs/walkthrough_controller.h"
#include "qv_theme/quorvin_theme.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHttpServer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest>
#include <stdexcept>
#include <atomic>
#include <memory>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace uikit;

namespace {

// A plain coloured box as the child of the effect widgets.
QWidget *solidBox(QColor color, QSize size = {140, 60})
{
    // The caller takes the box: it is made with no parent, and each caller passes it on to a
    // layout, a parent widget or an effect wrapper. Auto-fill with the Window role makes Qt paint
    // the whole rectangle in the given colour. The fixed size keeps layouts from stretching it, so
    // a pixel picked by its coordinates lands on the box as the size says.
    auto *w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    w->setFixedSize(size);
    return w;
}

// Shared look of the red buttons: 44 high, 8 pixels of side padding, 8-pixel corners. A width of
// std::nullopt leaves the button sized by its content, as contentSizedButtonKeepsWidthWhileBusy
// uses it. The default of 120 is the width buttonColours checks. The padding leaves the label the
// width less 16, so a 140-wide button gives it at most 124.
QVButtonOptions redOptions(std::optional<double> width = 120)
{
    QVButtonOptions o;
    o.textStyle = QuorvinTheme::of().titleSmall();
    o.height = 44;
    o.width = width;
    o.padding = QMarginsF(8, 0, 8, 0);
    o.color = QColor::fromRgba(0xFFE81134);
    o.borderRadius = QVCornerRadii::all(8);
    return o;
}

// A container with a dark background, so effects can be grabbed on it.
struct Stage
{
    // Top-level window of the stage. The child is handed to its layout, so it is destroyed
    // together with the stage.
    QWidget root;
    // With zero margins the child sits at the stage's top-left, so a coordinate in a grab of root
    // is the same coordinate in the child. Should the wait fail, QVERIFY leaves only this
    // constructor: the failure is still recorded for the running test function, which goes on.
    explicit Stage(QWidget *child, QColor background = QColor(0, 0, 0))
    {
        root.setAutoFillBackground(true);
        QPalette p = root.palette();
        p.setColor(QPalette::Window, background);
        root.setPalette(p);
        auto *l = new QVBoxLayout(&root);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }
};

} // namespace

// Qt Test runs each private slot as one test function, in declaration order. A slot ending in
// _data fills the rows, and its partner of the same name runs once per row. initTestCase runs
// before all of them. m_opened is the only state kept across test functions.
class TestUiKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void buttonColours_data();
    void buttonColours();
    void buttonLabelShrinksThenEllipsis_data();
    void buttonLabelShrinksThenEllipsis();
    void buttonPressGuard_data();
    void buttonPressGuard();
    void contentSizedButtonKeepsWidthWhileBusy();
    void throwingHandlerIsCaught();
    void iconOnlyLayoutForZeroFontSize();
    void iconButtonGuardAndSpinner_data();
    void iconButtonGuardAndSpinner();
    void iconButtonRebuildUpdatesIcon();
    void keyboardFocusShowsTheMark_data();
    void keyboardFocusShowsTheMark();
    void hoverFollowsAJumpingPointer();
    void hoverFollowsAWheelScroll();
    void walkthroughLeavesTheWindowButtons_data();
    void walkthroughLeavesTheWindowButtons();
    void walkthroughShadeInPieces();

    void fadeAtSetTimes_data();
    void fadeAtSetTimes();
    void animationStartsWhenFirstShown();
    void shimmerPresetAndLiveColour();
    void shimmerBandStaysInTheButton_data();
    void shimmerBandStaysInTheButton();
    void shimmerFollowsTheButtonsLook_data();
    void shimmerFollowsTheButtonsLook();
    void shimmerOverASeeThroughWidget();
    void moveRotateScaleTransforms();

    void loadingIndicator();
    void rainbowSlides();
    void rainbowTallChildInBands();
    void rainbowMaskFollowsTheChild();
    void rainbowClockRunsOnlyWhileSeen();
    void rainbowFrameRepaintsOnlyItsOutline();
    void fadingLabelDrawsItsTextOnce();
    void keptShadowIsMadeOnceForRepaintsAcross();
    void grayImage();
    void cardShadowAtEveryScale_data();
    void cardShadowAtEveryScale();
    void markdownStyles();
    void markdownRefusesRawHtmlAndOpensNoLinks();
    void markdownReadsNoLocalFile_data();
    void markdownReadsNoLocalFile();

    void dropDownHintAndPicks();
    void dropDownLabels();
    void languagePickerOrderAndCodes();

    void closeButton();
    void closeButtonTakesLentModel();
    void emptyListText();
    void cardFrame();
    void roundFrameSharesTheCardFramesDrawing();
    void roundedBox();
    void startBusinessText_data();
    void startBusinessText();
    void startBusinessTextNeverCut_data();
    void startBusinessTextNeverCut();
    void calventOpensStudioSite();
    void networkImageLoadsAndCaches();
    void networkImageRefusesOtherAddresses_data();
    void networkImageRefusesOtherAddresses();
    void macPlayerVolumeAndNotice_data();
    void macPlayerVolumeAndNotice();

private:
    // Addresses passed to the URL opener installed in initTestCase, in order. A test that checks
    // it clears it first, because the list keeps entries from earlier test functions.
    QList<QUrl> m_opened;
};

void TestUiKit::initTestCase()
{
    // Fonts from the assets directory are registered before any widget is made, so every text
    // measurement and grab below is taken with them.
    QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
    QVLocalizations::initialize();
    // URL opening is routed into m_opened instead of being handed to the platform: tests clear the
    // list, click, and compare what was asked for. The lambda's true reports each open as done.
    setUrlOpenerForTesting([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

// --- buttons ------------------------------------------------------------------

void TestUiKit::buttonColours_data()
{
    // Three rows. Enabled: the disabled colours are set but unused, so the red fill and white
    // label show. Disabled with colours: both colours are used. Disabled without colours: the
    // button keeps its enabled red and white. A row's enabled flag decides whether the button gets
    // a handler, as the test below shows.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<std::optional<QColor>>("disabledColor");
    QTest::addColumn<std::optional<QColor>>("disabledTextColor");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("label");

    const QColor red = QColor::fromRgba(0xFFE81134);
    const QColor grey = QColor::fromRgba(0xFF262D34);
    const QColor muted = QColor::fromRgba(0xFF95A1AC);
    QTest::newRow("enabled") << true << std::optional<QColor>(grey) << std::optional<QColor>(muted)
                             << red << QColor(Qt::white);
    QTest::newRow("disabled with colours") << false << std::optional<QColor>(grey)
                                           << std::optional<QColor>(muted) << grey << muted;
    QTest::newRow("disabled without colours") << false << std::optional<QColor>()
                                              << std::optional<QColor>() << red << QColor(Qt::white);
}

void TestUiKit::buttonColours()
{
    QFETCH(bool, enabled);
    QFETCH(std::optional<QColor>, disabledColor);
    QFETCH(std::optional<QColor>, disabledTextColor);
    QFETCH(QColor, fill);
    QFETCH(QColor, label);

    QVButtonOptions o = redOptions();
    o.disabledColor = disabledColor;
    o.disabledTextColor = disabledTextColor;
    int presses = 0;
    // A default-made QVAsyncCallback is the empty handler, and it gives the disabled state. With
    // it, the final click must leave presses at 0.
    QVAsyncCallback handler = enabled ? QVAsyncCallback([&] { ++presses; }) : QVAsyncCallback();
    QVButtonWidget button(QStringLiteral("Start"), o, handler);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.size(), QSize(120, 44));

    // A hover tint would change the fill read at (4, 22). The synthetic Leave clears any hover
    // state before the grab.
    QEvent leave(QEvent::Leave); // the offscreen pointer may rest on the button
    QApplication::sendEvent(button.button(), &leave);
    const QImage img = grabImage(&button);
    // (4, 22) is at mid-height, away from the 8-pixel corner rounding, and inside the left padding
    // where no glyph of this short label is drawn. It therefore reads the plain fill, within 6 per
    // channel.
    QV_COMPARE_COLOR(img.pixelColor(4, 22), fill, 6);
    QCOMPARE(button.label()->color(), label);
    QCOMPARE(button.label()->displayedText(), QStringLiteral("Start"));

    QTest::mouseClick(button.button(), Qt::LeftButton);
    // The click goes to the inner button, the widget that receives presses.
    QCOMPARE(presses, enabled ? 1 : 0);
}

void TestUiKit::buttonLabelShrinksThenEllipsis_data()
{
    // The expectation column names one of three outcomes, compared as strings in the test: the
    // label at full size, shrunk but whole, or cut with an ellipsis.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectation");
    QTest::newRow("fits") << QStringLiteral("OK") << QStringLiteral("full");
    QTest::newRow("shrinks") << QStringLiteral("Install games") << QStringLiteral("smaller");
    QTest::newRow("cut") << QStringLiteral("Install games on the device right now please")
                         << QStringLiteral("ellipsis");
}

void TestUiKit::buttonLabelShrinksThenEllipsis()
{
    QFETCH(QString, text);
    QFETCH(QString, expectation);
    // At 140 wide the label has 140 − 16 = 124 pixels. It starts at 20 px. A text that does not
    // fit is shrunk, and a text still too long at 12 px, the smallest size the checks accept, is
    // elided.
    QVButtonOptions o = redOptions(140);
    o.textStyle.fontSize = 20;
    QVButtonWidget button(text, o, [] {});
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    AutoSizeText *label = button.label();
    QVERIFY(label->width() <= 140 - 16);
    const int size = label->fittedPixelSize();
    if (expectation == QLatin1String("full")) {
        QCOMPARE(size, 20);
        QCOMPARE(label->displayedText(), text);
    } else if (expectation == QLatin1String("smaller")) {
        QVERIFY2(size < 20 && size >= 12, qPrintable(QString::number(size)));
        QCOMPARE(label->displayedText(), text);
    } else {
        // Cut text has reached the 12 px floor. It ends in U+2026, the horizontal ellipsis, and
        // has fewer characters than the full text.
        QCOMPARE(size, 12);
        QVERIFY(label->displayedText().endsWith(QChar(0x2026)));
        QVERIFY(label->displayedText().size() < text.size());
    }
}

void TestUiKit::buttonPressGuard_data()
{
    // With the loading indicator, the button is busy from a press until its done callback runs,
    // and it drops presses meanwhile. Without it the guard is off and each press runs the handler.
    QTest::addColumn<bool>("showLoadingIndicator");
    QTest::addColumn<int>("expectedCalls");
    QTest::newRow("spinner: second press ignored") << true << 1;
    QTest::newRow("no spinner: both run") << false << 2;
}

void TestUiKit::buttonPressGuard()
{
    QFETCH(bool, showLoadingIndicator);
    QFETCH(int, expectedCalls);

    int calls = 0;
    // Holds each press's done callback. Calling them is what ends the busy state, so the test
    // decides when the work finishes.
    QList<QVAsyncCallback::Done> pending;
    // The form taking a Done is the asynchronous handler: returning from it does not end the
    // press, calling done does.
    QVButtonWidget button(QStringLiteral("Sync"), redOptions(),
                          QVAsyncCallback([&](QVAsyncCallback::Done done) {
                              ++calls;
                              pending << done;
                          }),
                          std::nullopt, showLoadingIndicator);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    QTest::mouseClick(button.button(), Qt::LeftButton);
    // While busy, the spinner takes the label's place. With the indicator off, neither changes.
    QCOMPARE(button.isLoading(), showLoadingIndicator);
    QCOMPARE(button.spinner()->isVisible(), showLoadingIndicator);
    QCOMPARE(button.label()->isVisible(), !showLoadingIndicator);
    QTest::mouseClick(button.button(), Qt::LeftButton);
    QCOMPARE(calls, expectedCalls);

    // Every held done is called, two of them in the no-spinner row. After that the button is idle
    // and shows its label again in both rows. press() then runs the handler as a click does, so
    // the count rises by one.
    for (const auto &done : pending)
        done();
    QVERIFY(!button.isLoading());
    QVERIFY(button.label()->isVisible());
    button.press();
    QCOMPARE(calls, expectedCalls + 1);
}

// When busy, the button hides its label and shows a 23-by-23 spinner. Its width must stay what its
// text gave it when idle, so the layout does not narrow it around the spinner.
void TestUiKit::contentSizedButtonKeepsWidthWhileBusy()
{
    QVAsyncCallback::Done pending;
    QVButtonWidget button(QStringLiteral("Download 12 files"), redOptions(std::nullopt),
                          QVAsyncCallback([&](QVAsyncCallback::Done done) { pending = done; }));
    // The stretch after the button lets it keep its preferred width instead of filling the
    // 500-pixel row, so idleWidth is its content width, more than 60.
    QWidget holder;
    auto *l = new QHBoxLayout(&holder);
    // The button is a local object made before holder, so holder is destroyed first. The
    // setParent(nullptr) at the end detaches it again, so that holder's destruction does not
    // delete it.
    button.setParent(&holder);
    l->addWidget(&button);
    l->addStretch();
    holder.resize(500, 60);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    const int idleWidth = button.width();
    QVERIFY(idleWidth > 60);

    button.press();
    QVERIFY(button.isLoading());
    // Posted events are delivered and the layout is recomputed now, so the width read next
    // reflects the busy state rather than the last idle layout.
    QCoreApplication::processEvents();
    holder.layout()->activate();
    QCOMPARE(button.width(), idleWidth);
    QCOMPARE(button.spinner()->size(), QSize(23, 23));
    // Ending the press returns the button to idle before teardown.
    pending();
    button.setParent(nullptr);
}

// A handler that throws, whether a std::exception or a plain int, must leave the button idle so
// that the next press runs. Both presses run, so calls reaches 2. press() is called directly, so
// an exception that escaped it would end this test function.
void TestUiKit::throwingHandlerIsCaught()
{
    int calls = 0;
    bool throwOther = false;
    QVButtonWidget button(QStringLiteral("Start"), redOptions(), [&] {
        ++calls;
        if (throwOther)
            throw 42;
        throw std::runtime_error("boom");
    });
    button.press();
    QVERIFY(!button.isLoading());
    throwOther = true;
    button.press();
    QVERIFY(!button.isLoading());
    QCOMPARE(calls, 2);

    // The icon button frees itself the same way.
    QuorvinIconButton::Params p;
    p.icon = QVIcon::material(0xe5c9, 24, Qt::gray);
    // The asynchronous form throws before calling done. The icon button must still leave the busy
    // state, or its guard would drop every later press.
    p.onPressed = QVAsyncCallback([&](QVAsyncCallback::Done) { throw std::logic_error("late"); });
    QuorvinIconButton icon(p);
    icon.press();
    QVERIFY(!icon.isLoading());
}

// A font size of 0 drops the text. With an icon, text() is empty, the icon shows and the label
// hides. Without an icon, the label stays visible and holds an empty string.
void TestUiKit::iconOnlyLayoutForZeroFontSize()
{
    QVButtonOptions o = redOptions(44);
    o.textStyle.fontSize = 0;
    QVButtonWidget withIcon(QStringLiteral("hidden"), o, [] {}, QVIcon::material(0xe5d5, 20));
    withIcon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&withIcon));
    QVERIFY(!withIcon.text().has_value());
    QVERIFY(withIcon.iconWidget()->isVisible());
    QVERIFY(!withIcon.label()->isVisible());

    QVButtonWidget noIcon(QStringLiteral("hidden"), o, [] {});
    noIcon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&noIcon));
    QVERIFY(noIcon.label()->isVisible());
    QCOMPARE(noIcon.label()->text(), QString());
}

void TestUiKit::iconButtonGuardAndSpinner_data()
{
    QTest::addColumn<bool>("showLoadingIndicator");
    QTest::newRow("with spinner") << true;
    QTest::newRow("without spinner") << false;
}

// Unlike the text button, the icon button drops presses while busy whether or not it shows the
// spinner: two clicks and press() give one call in each row. The spinner flag decides only whether
// the spinner shows and whether the button lets mouse events through.
void TestUiKit::iconButtonGuardAndSpinner()
{
    QFETCH(bool, showLoadingIndicator);
    int calls = 0;
    QVAsyncCallback::Done pending;
    QuorvinIconButton::Params p;
    p.icon = QVIcon::material(0xe5d5, 24, QColor::fromRgba(0xFF8D8D8D));
    p.showLoadingIndicator = showLoadingIndicator;
    p.onPressed = QVAsyncCallback([&](QVAsyncCallback::Done done) {
        ++calls;
        pending = done;
    });
    QuorvinIconButton button(p);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // With no size given in its parameters, the icon button is 40 by 40.
    QCOMPARE(button.size(), QSize(40, 40));

    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    button.press();
    QCOMPARE(calls, 1);
    QCOMPARE(button.spinner()->isVisible(), showLoadingIndicator);
    QCOMPARE(button.testAttribute(Qt::WA_TransparentForMouseEvents), showLoadingIndicator);
    // Calling done frees the button in either row: the spinner hides, and the next press is the
    // second call.
    pending();
    QVERIFY(!button.isLoading());
    QVERIFY(!button.spinner()->isVisible());
    button.press();
    QCOMPARE(calls, 2);
}

// setParams rebuilds the button from new parameters, and its icon size, its colour and the
// spinner's look follow the new icon. Before the rebuild, the effective icon carries no colour of
// its own while currentIconColor reports red.
void TestUiKit::iconButtonRebuildUpdatesIcon()
{
    QuorvinIconButton::Params p;
    p.icon = QVIcon::fontAwesomeSolid(0xf021, 20, QColor(Qt::red));
    p.hoverIconColor = QColor(Qt::white);
    p.showLoadingIndicator = true;
    p.onPressed = QVAsyncCallback([](QVAsyncCallback::Done) {});
    QuorvinIconButton button(p);
    QCOMPARE(button.iconSize(), std::optional<double>(20));
    QCOMPARE(button.iconColor(), std::optional<QColor>(QColor(Qt::red)));
    QVERIFY(button.effectiveIcon().fontAwesome);
    QVERIFY(!button.effectiveIcon().color);
    QCOMPARE(button.currentIconColor(), QColor(Qt::red));

    // The new icon is of the other kind, size 30, green. The press that follows shows the spinner,
    // which takes that size and colour.
    p.icon = QVIcon::material(0xe5d5, 30, QColor(Qt::green));
    button.setParams(p);
    QCOMPARE(button.iconSize(), std::optional<double>(30));
    QCOMPARE(button.iconColor(), std::optional<QColor>(QColor(Qt::green)));
    button.press();
    QCOMPARE(button.spinner()->size(), QSize(30, 30));
    QCOMPARE(button.spinner()->color(), QColor(Qt::green));
}

void TestUiKit::keyboardFocusShowsTheMark_data()
{
    // Four controls: a red and a dark text button, whose focusable widget is the inner raised
    // button; an icon button; and a window close button.
    QTest::addColumn<QString>("kind");
    QTest::newRow("red text button") << "red";
    QTest::newRow("dark text button") << "dark";
    QTest::newRow("icon button") << "icon";
    QTest::newRow("window button") << "window";
}

// Tab onto a button marks it; a click that focuses it does not.
void TestUiKit::keyboardFocusShowsTheMark()
{
    QFETCH(QString, kind);
    // The root is filled with the theme's primaryBackground, so the focus mark drawn in
    // primaryText can be told apart at the sampled pixel.
    QWidget root;
    root.setAutoFillBackground(true);
    QPalette palette = root.palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of().primaryBackground);
    root.setPalette(palette);
    auto *column = new QVBoxLayout(&root);
    // The line edit is made first and holds focus at the start, so one Tab moves focus to the
    // control below it.
    auto *field = new QLineEdit(&root);
    column->addWidget(field);
    // focusable is the widget that takes focus and is clicked. marked asks that same widget
    // whether it draws its focus mark, through a lambda because each kind has its own type.
    QAbstractButton *focusable = nullptr;
    std::function<bool()> marked;
    if (kind == QLatin1String("icon")) {
        QuorvinIconButton::Params p;
        p.icon = QVIcon::material(0xe5d5, 24, QColor(Qt::white));
        p.onPressed = QVAsyncCallback([] {});
        auto *icon = new QuorvinIconButton(p, &root);
        column->addWidget(icon);
        focusable = icon;
        marked = [icon] { return icon->showsFocusMark(); };
    } else if (kind == QLatin1String("window")) {
        const QColor dark = QuorvinTheme::of().primaryBackground;
        const QColor light = QuorvinTheme::of().primaryText;
        auto *button = new WindowButton(WindowButton::Kind::Close, {dark, dark, dark, light, light, light}, &root);
        column->addWidget(button);
        focusable = button;
        marked = [button] { return button->showsFocusMark(); };
    } else {
        QVButtonOptions o = redOptions();
        if (kind == QLatin1String("dark"))
            o.color = QColor::fromRgba(0xFF2B2B2B);
        auto *button = new QVButtonWidget(QStringLiteral("Activate and Log In"), o, [] {});
        column->addWidget(button);
        focusable = button->button();
        marked = [raised = button->button()] { return raised->showsFocusMark(); };
    }
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    field->setFocus();
    QVERIFY(field->hasFocus());
    // The mark is read 2 pixels in from the control's left edge at half its height, mapped into
    // root coordinates. Before focus, that pixel must not be near white, within 40.
    const QPoint ring = focusable->mapTo(&root, QPoint(2, focusable->height() / 2));
    const QColor before = root.grab().toImage().pixelColor(ring);
    QVERIFY(!uikit::near(before, Qt::white, 40));

    // Focus by Tab shows the mark, and the pixel turns the primaryText colour.
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(focusable->hasFocus());
    QVERIFY(marked());
    QV_COMPARE_COLOR(root.grab().toImage().pixelColor(ring), QuorvinTheme::of().primaryText, 40);

    // Clicking the field takes focus away and the mark goes. The click on the control then focuses
    // it, except for the window button. Focus that comes from the mouse draws no mark, so the
    // pixel is not near white afterwards.
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(!marked());
    QTest::mouseClick(focusable, Qt::LeftButton);
    // A window button takes Tab focus only: the click leaves it in the field.
    QCOMPARE(focusable->hasFocus(), kind != QLatin1String("window"));
    QVERIFY(!marked());
    QVERIFY(!uikit::near(root.grab().toImage().pixelColor(ring), Qt::white, 40));
}

// A card lit from a pointer reading (laid out under a still pointer: Qt sent
// it no enter, so it will send it no leave) goes dark when the pointer jumps
// to another card or off every card.
void TestUiKit::hoverFollowsAJumpingPointer()
{
    // The trackers report hover from the pointer's position. Here a is moved under the pointer at
    // (40, 60) with no pointer motion, and it must still light up.
    QWidget window;
    window.resize(400, 200);
    auto *a = new QWidget(&window);
    auto *b = new QWidget(&window);
    // a starts at x 300, away from where the pointer will rest. It comes under the pointer only
    // when moved to (10, 20), where its 10..89 by 20..99 area holds (40, 60).
    a->setGeometry(300, 20, 80, 80);
    b->setGeometry(150, 20, 80, 80);
    auto *trackA = new HoverTracker(a);
    auto *trackB = new HoverTracker(b);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseMove(&window, QPoint(40, 60));
    a->move(10, 20);
    // QTRY_ polls with event processing until the default timeout, so the tracker gets the events
    // it needs to update.
    QTRY_VERIFY(trackA->isHovered());
    QTest::mouseMove(&window, b->geometry().center());
    QTRY_VERIFY(trackB->isHovered());
    QTRY_VERIFY(!trackA->isHovered());

    // (350, 150) is outside b's columns 150..229 and outside a. Then a moves to (310, 110),
    // covering 310..389 by 110..189, and is under the pointer again. Last, (40, 180) is off both
    // cards.
    QTest::mouseMove(&window, QPoint(350, 150));
    QTRY_VERIFY(!trackB->isHovered());
    a->move(310, 110);
    QTRY_VERIFY(trackA->isHovered());
    QTest::mouseMove(&window, QPoint(40, 180));
    QTRY_VERIFY(!trackA->isHovered());
    QVERIFY(!trackB->isHovered());
}

// A wheel turn scrolls a button away from the still pointer (as "Watch
// Trailer" on a game card): its hover fill goes, and comes back when the
// list scrolls it back under the pointer.
void TestUiKit::hoverFollowsAWheelScroll()
{
    // The 1000-high content in a 200-high area can scroll. The button at y 50 starts under the
    // pointer, which is placed at its centre in viewport coordinates.
    QScrollArea area;
    area.resize(220, 200);
    auto *content = new QWidget;
    content->setFixedSize(180, 1000);
    auto *first = new QVRaisedButton(content);
    first->setGeometry(10, 50, 120, 44);
    area.setWidget(content);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const QPoint pointer = first->mapTo(area.viewport(), first->rect().center());
    QTest::mouseMove(area.viewport(), pointer);
    QTRY_VERIFY(first->isHovered());
    // The lit picture is kept to show that the hover fill has gone after the scroll.
    const QImage lit = first->grab().toImage();

    // An angle delta of (0, −120) is one wheel notch toward the user. It scrolls the content up
    // and raises the scroll bar's value. The event goes straight to the viewport, where the scroll
    // area handles wheels, and it carries no pixel delta.
    QWheelEvent wheel(pointer, area.viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &wheel);
    QVERIFY(area.verticalScrollBar()->value() > 0);
    // After the scroll, the still pointer maps to a content point outside the button. The tracker
    // must drop the hover although no mouse moved.
    QVERIFY(!first->geometry().contains(content->mapFrom(area.viewport(), pointer)));
    QTRY_VERIFY(!first->isHovered());
    QVERIFY(first->grab().toImage() != lit);

    // Scrolled back under the still pointer, it lights again.
    area.verticalScrollBar()->setValue(0);
    // Setting the scroll value moves no pointer either, so the button must find the pointer over
    // it again.
    QTRY_VERIFY(first->isHovered());
}

void TestUiKit::walkthroughLeavesTheWindowButtons_data()
{
    // Object names of the bar's three WindowButtons, looked up with findChild.
    QTest::addColumn<QString>("button");
    QTest::newRow("minimise") << "minimizeButton";
    QTest::newRow("maximise") << "maximizeOrRestoreButton";
    QTest::newRow("close") << "closeButton";
}

// Clicks go through the window as the operator's do, so the shade is in the way
// wherever it covers.
void TestUiKit::walkthroughLeavesTheWindowButtons()
{
    // A 1024 by 800 window: the window-button bar on top, then three push buttons tagged with the
    // walkthroughKey values k1 to k3 that the steps name, then a stretch filling the rest.
    QFETCH(QString, button);
    QWidget window;
    window.resize(1024, 800);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new WindowsButtonsBar);
    QList<WalkthroughTarget> steps;
    for (const QString key : {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")}) {
        auto *target = new QPushButton(key, &window);
        target->setProperty("walkthroughKey", key);
        column->addWidget(target);
        steps.append(WalkthroughTarget{key});
    }
    column->addStretch(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The tour is given the three steps, an empty second argument and a callable that returns
    // true. show puts it on the window at step 0.
    WalkthroughController tour(steps, {}, [] { return true; });
    tour.show(&window);
    QCOMPARE(tour.currentStep(), 0);

    // A click at (500, 700), in the empty stretch below the targets, advances the tour to step 1.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(500, 700));
    QCOMPARE(tour.currentStep(), 1);

    auto *control = window.findChild<WindowButton *>(button);
    QVERIFY(control);
    // A click on a window control's centre must reach the control. The tour stays at step 1, and
    // the window minimises, maximises, or closes and so is no longer visible.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, control->mapTo(&window, control->rect().center()));
    QCOMPARE(tour.currentStep(), 1);
    if (button == QLatin1String("minimizeButton"))
        QVERIFY(window.isMinimized());
    else if (button == QLatin1String("maximizeOrRestoreButton"))
        QVERIFY(window.isMaximized());
    else
        QVERIFY(!window.isVisible());
}

// A rainbow beside the bubble repaints the shade a few bands at a time: each
// piece is the same as the shade drawn whole, its hole clear.
void TestUiKit::walkthroughShadeInPieces()
{
    // Two targets: k at (150, 120), sized 100 by 40, gives the first step's hole, and k2 at (20,
    // 230) gives the next step's.
    QWidget window;
    window.resize(400, 300);
    auto *target = new QPushButton(QStringLiteral("k"), &window);
    target->setProperty("walkthroughKey", QStringLiteral("k"));
    target->setGeometry(150, 120, 100, 40);
    auto *second = new QPushButton(QStringLiteral("k2"), &window);
    second->setProperty("walkthroughKey", QStringLiteral("k2"));
    second->setGeometry(20, 230, 80, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WalkthroughController tour({WalkthroughTarget{QStringLiteral("k")}, WalkthroughTarget{QStringLiteral("k2")}}, {},
                               [] { return true; });
    tour.show(&window);
    WalkthroughOverlay *overlay = tour.overlay();
    QVERIFY(overlay);
    // render draws only the given region and puts its bounding rectangle's top-left at the same
    // point of the image, so each pixel lands at its own coordinates. Everything outside the
    // region stays transparent.
    const auto paint = [&](const QRegion &region) {
        QImage img(overlay->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        overlay->render(&img, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        return img;
    };
    // Drawn whole, the hole around the first target is clear, alpha 0. The shade elsewhere has
    // alpha 204 of 255, 80 percent, and (5, 5) lies in the shade.
    const QImage whole = paint(overlay->rect());
    const QRect hole = overlay->holeRect();
    QVERIFY(hole.contains(overlay->mapFrom(&window, target->geometry().center())));
    QCOMPARE(whole.pixelColor(hole.center()).alpha(), 0);
    QCOMPARE(whole.pixelColor(5, 5).alpha(), 204);

    // Bands across the hole's edge, one inside the shade only, one of odd size.
    const QRegion pieces = QRegion(0, hole.top() - 3, 400, 8) + QRegion(10, 40, 60, 8)
        + QRegion(hole.right() - 4, hole.center().y(), 9, 5);
    // Inside the pieces, each pixel must equal the whole shade's pixel there. Outside them it must
    // stay 0, the transparent fill, so a piece draws neither more nor less than its own band.
    const QImage parts = paint(pieces);
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb expected = pieces.contains(QPoint(x, y)) ? whole.pixel(x, y) : 0u;
            if (parts.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("differs at %1,%2").arg(x).arg(y)));
        }

    // The next step's hole is cut, the last one's shaded again.
    tour.next();
    // After next(), the hole follows k2: the new hole is clear, and the old hole's centre is
    // shaded again at 204.
    const QImage next = paint(overlay->rect());
    QVERIFY(overlay->holeRect() != hole);
    QCOMPARE(next.pixelColor(overlay->holeRect().center()).alpha(), 0);
    QCOMPARE(next.pixelColor(hole.center()).alpha(), 204);
}

// --- page-load animations -------------------------------------------------------

void TestUiKit::fadeAtSetTimes_data()
{
    // Each row sets the loop and reverse flags, a clock time and the opacity expected at that
    // time.
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("time");
    QTest::addColumn<double>("opacity");
    // Linear 1000 ms fade, so the opacity is the time's fraction.
    QTest::newRow("once, middle") << false << false << 500 << 0.5;
    // Without loop or reverse, the fade stops at its end, so opacity 1 holds at 1000 ms.
    QTest::newRow("once, end stays") << false << false << 1000 << 1.0;
    // Reverse alone plays forward over 0 to 1000 ms and back over 1000 to 2000 ms. At 1500 ms it
    // is halfway back, 0.5, and at 2000 ms it is back at 0.
    QTest::newRow("reverse only, back") << false << true << 1500 << 0.5;
    QTest::newRow("reverse only, done") << false << true << 2000 << 0.0;
    // Loop alone restarts every 1000 ms, so 1250 ms is 250 ms into the second turn, 0.25.
    QTest::newRow("loop, second turn") << true << false << 1250 << 0.25;
    // Loop with reverse repeats a 2000 ms forward-and-back turn. 1750 ms is 750 ms into the way
    // back, 1 − 0.75 = 0.25, and 2250 ms is 250 ms into the next forward run, 0.25 again.
    QTest::newRow("loop reverse, going back") << true << true << 1750 << 0.25;
    QTest::newRow("loop reverse, next turn") << true << true << 2250 << 0.25;
}

void TestUiKit::fadeAtSetTimes()
{
    QFETCH(bool, loop);
    QFETCH(bool, reverse);
    QFETCH(int, time);
    QFETCH(double, opacity);

    QWidget *box = solidBox(Qt::white, {60, 40});
    // The effect list comes from a factory, not as a value. The loop and reverse flags come from
    // the row.
    AnimationInfo info(
        [] { return QList<AnimationEffect>{AnimationEffect::fade(0, 1000, QEasingCurve::Linear)}; },
        loop, reverse);
    Stage stage(animateOnPageLoad(box, info));
    PageLoadEffect *effect = pageLoadEffectOf(box);
    QVERIFY(effect);
    // The clock is stopped and set by hand so each row reads one exact frame. For a looping Qt
    // animation the current time counts across loops, which is why 1250 and 2250 land in later
    // turns.
    effect->animation()->stop();
    effect->animation()->setCurrentTime(time);
    QVERIFY(qAbs(effect->currentOpacity() - opacity) < 0.01);

    // The painted box is the white at that opacity over black.
    const QImage img = grabImage(&stage.root);
    // White drawn at opacity a over black gives 255·a in each channel: at 0.25, qRound(63.75) =
    // 64. (30, 20) is the middle of the 60 by 40 box.
    const int v = qRound(255 * opacity);
    QV_COMPARE_COLOR(img.pixelColor(30, 20), QColor(v, v, v), 6);
}

void TestUiKit::animationStartsWhenFirstShown()
{
    QWidget root;
    auto *l = new QVBoxLayout(&root);
    QWidget *box = solidBox(Qt::white, {40, 40});
    l->addWidget(animateOnPageLoad(box, pulsingFadeAnimation()));
    // The box is hidden before the root is shown, so showing the root alone must not start the
    // effect. The animation waits for the box itself to become visible.
    box->hide();
    root.show();
    PageLoadEffect *effect = pageLoadEffectOf(box);
    QVERIFY(!effect->hasStarted());
    QCOMPARE(effect->animation()->state(), QAbstractAnimation::Stopped);
    box->show();
    QVERIFY(effect->hasStarted());
    QCOMPARE(effect->animation()->state(), QAbstractAnimation::Running);
    // The pulsing preset loops without end, loop count −1, over a 1000 ms cycle.
    QCOMPARE(effect->animation()->loopCount(), -1);
    QCOMPARE(effect->cycleMs(), 1000);
}

void TestUiKit::shimmerPresetAndLiveColour()
{
    // band is captured by reference, so the change further down reaches the effect through the
    // same lambda.
    QColor band = QColor::fromRgba(0x80FFFFFF);
    const QColor base = QColor::fromRgba(0xFFE81134);
    QWidget *box = solidBox(base, {120, 40});
    Stage stage(animateOnPageLoad(box, buttonShimmerAnimation([&band] { return band; })));
    PageLoadEffect *effect = pageLoadEffectOf(box);
    // One shimmer cycle is 5600 ms and loops without end. 4900 ms is still quiet, and 5300 ms has
    // the band in the box's middle.
    QCOMPARE(effect->cycleMs(), 5600);
    QCOMPARE(effect->animation()->loopCount(), -1);
    effect->animation()->stop();

    // Reads the middle of the 120 by 40 box on the stage.
    const auto centre = [&] { return grabImage(&stage.root).pixelColor(60, 20); };
    effect->animation()->setCurrentTime(4900); // still in the delay
    QV_COMPARE_COLOR(centre(), base, 4);
    effect->animation()->setCurrentTime(5300); // band in the middle
    const QColor lit = centre();
    // The base red has a low green channel, so a light band shows as green raised by more than 40.
    QVERIFY2(lit.green() > base.green() + 40, qPrintable(describe(lit)));
    // Because current time counts across loops, 5600 + 5300 is the same point of the second turn,
    // and the band sweeps again.
    effect->animation()->setCurrentTime(5600 + 5300); // the next turn sweeps again
    QVERIFY(centre().green() > base.green() + 40);

    // The band colour is read when the frame is painted.
    band = Qt::transparent;
    // With the band now transparent, the same 5300 ms frame shows only the base, within 4.
    effect->animation()->setCurrentTime(5300);
    QV_COMPARE_COLOR(centre(), base, 4);
}

namespace {
// A red button with round corners under the shimmer preset, 10 pixels into a
// black stage; its clock stopped, so a test sets the time.
struct ShimmerStage
{
    // Owned by the stage: the button goes into the holder's layout, and the holder goes into the
    // stage, which the unique_ptr deletes.
    QVButtonWidget *button;
    std::unique_ptr<Stage> stage;
    explicit ShimmerStage(const QString &text, double width = 120, bool enabled = true)
    {
        QVButtonOptions o = redOptions(width);
        o.disabledColor = QColor::fromRgba(0xFF5A5A5A);
        // A null callback disables the button, so it shows the disabledColor grey. An enabled
        // button gets a handler that does nothing.
        button = new QVButtonWidget(text, o, enabled ? QVAsyncCallback([] {}) : QVAsyncCallback(nullptr));
        auto *holder = new QWidget;
        auto *l = new QHBoxLayout(holder);
        // 10-pixel margins put the button's top-left at (10, 10), and the stretch keeps it at its
        // own width. The 180 by 64 stage leaves 10 pixels above and below the 44-high button.
        l->setContentsMargins(10, 10, 10, 10);
        l->addWidget(animateOnPageLoad(button, buttonShimmerAnimation()));
        l->addStretch();
        stage = std::make_unique<Stage>(holder);
        stage->root.resize(180, 64);
        // Posted layout requests are handled now, so the button has its final geometry before the
        // clock is stopped and any frame is grabbed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        pageLoadEffectOf(button)->animation()->stop();
    }
    // Sets the stopped shimmer clock to ms and grabs the whole stage, black around the button.
    QImage at(int ms)
    {
        pageLoadEffectOf(button)->animation()->setCurrentTime(ms);
        return grabImage(&stage->root);
    }
};

// Pixels that differ between two grabs by more than `tolerance` in a channel.
int differingPixels(const QImage &a, const QImage &b, int tolerance = 2)
{
    // Counts over a's size, reading b at the same points. A pixel counts when near finds the two
    // colours farther apart than the tolerance.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += !near(a.pixelColor(x, y), b.pixelColor(x, y), tolerance);
    return count;
}
} // namespace

void TestUiKit::shimmerBandStaysInTheButton_data()
{
    QTest::addColumn<int>("ms");
    // The band's middle over the bottom-left corner, the centre, the top-right corner.
    QTest::newRow("bottom-left") << 5246;
    // The other two times are 54 ms either side of this centre time.
    QTest::newRow("centre") << 5300;
    QTest::newRow("top-right") << 5354;
}

// The band lights the button where it draws, and nothing beside it: not the
// stage around it, not the corners its rounding leaves out. At rest the
// button is as it is with no effect.
void TestUiKit::shimmerBandStaysInTheButton()
{
    QFETCH(int, ms);
    // 4900 ms is before the sweep, so rest shows the button unlit.
    ShimmerStage s(QStringLiteral("Start"));
    const QImage rest = s.at(4900);
    const QImage lit = s.at(ms);
    int brighter = 0, inButton = 0;
    for (int y = 0; y < rest.height(); ++y) {
        for (int x = 0; x < rest.width(); ++x) {
            const QColor before = rest.pixelColor(x, y), now = lit.pixelColor(x, y);
            // A pixel that is black at rest lies outside the button, on the stage or in a
            // rounded-off corner, and it must stay black when lit. Every other pixel counts as in
            // the button.
            if (near(before, Qt::black, 1)) {
                if (!near(now, before, 1))
                    QFAIL(qPrintable(QStringLiteral("band outside the button at %1,%2: %3")
                                         .arg(x).arg(y).arg(describe(now))));
                continue;
            }
            ++inButton;
            brighter += now.green() > before.green() + 40;
        }
    }
    // More than an eighth of the button's pixels must brighten, so the band really crosses the
    // button at each of the three times.
    QVERIFY2(brighter > inButton / 8, qPrintable(QStringLiteral("%1 of %2").arg(brighter).arg(inButton)));
    // The corners are left out at all.
    QVERIFY(near(rest.pixelColor(10, 10), Qt::black, 1));

    // With the effect removed, the stage must match the rest frame within 2 on every pixel, so at
    // rest the effect adds nothing.
    s.button->setGraphicsEffect(nullptr);
    QCOMPARE(differingPixels(grabImage(&s.stage->root), rest), 0);
}

void TestUiKit::shimmerFollowsTheButtonsLook_data()
{
    // Each row gives one change of look: a new text, a narrower button, or a disabled button.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("new text") << QStringLiteral("Launch") << 120.0 << true;
    QTest::newRow("narrower") << QStringLiteral("Start") << 80.0 << true;
    QTest::newRow("disabled") << QStringLiteral("Start") << 120.0 << false;
}

// A look that changes mid-sweep shows in the next frame, band and all, as a
// button made with that look shows it.
void TestUiKit::shimmerFollowsTheButtonsLook()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(bool, enabled);
    const int mid = 5300;
    // changed is built with the default look, a frame is drawn mid-sweep, and then its look
    // changes. made is built with the final look from the start. The two must have the same size
    // and the same 5300 ms frame, pixel for pixel.
    ShimmerStage changed(QStringLiteral("Start"));
    changed.at(mid);
    changed.button->setText(text);
    QVButtonOptions o = redOptions(width);
    o.disabledColor = QColor::fromRgba(0xFF5A5A5A);
    changed.button->setOptions(o);
    // A null handler disables the button, as a null callback at construction does in ShimmerStage.
    if (!enabled)
        changed.button->setOnPressed(nullptr);
    // The new size is laid out before either button is measured or grabbed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    ShimmerStage made(text, width, enabled);
    QCOMPARE(changed.button->size(), made.button->size());
    const QImage expected = made.at(mid);
    QCOMPARE(differingPixels(changed.at(mid), expected), 0);
    // More than 100 pixels differ between the mid-sweep frame and rest, so the match above
    // includes the band and not just two unlit buttons.
    QVERIFY(differingPixels(expected, made.at(4900)) > 100); // the band shows in it
}

// Over a see-through widget (the settings logo's glow) the band goes through
// the widget's own colours, as the sweep always drew it: laid over the drawn
// widget instead, it would come out much stronger.
void TestUiKit::shimmerOverASeeThroughWidget()
{
    // The box is half see-through: the glow's alpha is 0x80.
    const QColor glow = QColor::fromRgba(0x80E81134);
    QWidget *box = solidBox(glow, {120, 40});
    Stage stage(animateOnPageLoad(box, buttonShimmerAnimation()));
    PageLoadEffect *effect = pageLoadEffectOf(box);
    effect->animation()->stop();
    effect->animation()->setCurrentTime(5300); // the band's middle over the box's centre

    // The expected pixel is built by hand. The glow goes into a premultiplied image, then the
    // theme's shimmer colour is drawn with SourceAtop. That mode keeps the glow's alpha and mixes
    // the shimmer in only as far as the glow covers.
    QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
    expected.fill(glow);
    {
        QPainter p(&expected);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(expected.rect(), QuorvinTheme::of().shimmer);
    }
    QImage onBlack(1, 1, QImage::Format_ARGB32_Premultiplied);
    onBlack.fill(Qt::black);
    // That pixel laid over black is what the stage should show at the box's middle, within 6.
    QPainter(&onBlack).drawImage(0, 0, expected);
    QV_COMPARE_COLOR(grabImage(&stage.root).pixelColor(60, 20), onBlack.pixelColor(0, 0), 6);
}

void TestUiKit::moveRotateScaleTransforms()
{
    // Four effects: a move from (0, 20) to place and a scale from 0.5 to 1, both ending by 100 ms;
    // a quarter turn that, by the checks, is whole by 200 ms and absent at 0; and a zero-length
    // flip that must change nothing.
    QWidget *box = solidBox(Qt::white, {40, 40});
    AnimationInfo info([] {
        return QList<AnimationEffect>{
            AnimationEffect::move(0, 100, QEasingCurve::Linear, QPointF(0, 20), QPointF(0, 0)),
            AnimationEffect::scale(0, 100, QEasingCurve::Linear, 0.5, 1.0),
            AnimationEffect::rotate(100, 100, QEasingCurve::Linear, 0, 0.25),
            AnimationEffect::flip(0, 0, QEasingCurve::Linear, 0, 0)};
    });
    Stage stage(animateOnPageLoad(box, info));
    PageLoadEffect *effect = pageLoadEffectOf(box);
    effect->animation()->stop();
    const QRectF bounds(0, 0, 40, 40);

    // At 0 ms the move and the scale are at their start. The centre (20, 20) goes down by 20 to
    // (20, 40). (40, 20), 20 right of the centre, is scaled about it to 20 + 0.5·20 = 30.
    effect->animation()->setCurrentTime(0);
    QTransform t = effect->currentTransform(bounds);
    QCOMPARE(t.map(QPointF(20, 20)), QPointF(20, 40)); // centre moved down by 20
    QCOMPARE(t.map(QPointF(40, 20)), QPointF(30, 40)); // half size

    effect->animation()->setCurrentTime(200);
    t = effect->currentTransform(bounds);
    // At 200 ms the move and scale are done and the turn is whole. (40, 20), 20 right of the
    // centre, turns a quarter clockwise, with y pointing down, to 20 below the centre, (20, 40).
    const QPointF p = t.map(QPointF(40, 20)); // a quarter turn clockwise
    QVERIFY(qAbs(p.x() - 20) < 0.01 && qAbs(p.y() - 40) < 0.01);
}

// --- small custom widgets -------------------------------------------------------

void TestUiKit::loadingIndicator()
{
    // A 40-pixel indicator in the red, whose clock runs a 1200 ms cycle. Stopped at 0 ms, the
    // frame is fixed.
    LoadingIndicator spinner(40, QColor::fromRgba(0xFFE81134), 4);
    spinner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spinner));
    QCOMPARE(spinner.size(), QSize(40, 40));
    QCOMPARE(spinner.animation()->duration(), 1200);
    spinner.animation()->stop();
    spinner.animation()->setCurrentTime(0);
    const QImage img = grabImage(&spinner);
    // The arc starts at the top and runs clockwise; the centre stays empty.
    QV_COMPARE_COLOR(img.pixelColor(24, 2), QColor::fromRgba(0xFFE81134), 40);
    // The centre passes when it is nearly transparent or in some colour other than the arc's.
    QVERIFY(img.pixelColor(20, 20).alpha() < 30 || img.pixelColor(20, 20) != QColor::fromRgba(0xFFE81134));
}

void TestUiKit::rainbowClockRunsOnlyWhileSeen()
{
    // The clock must run only while the rainbow can be seen. It is paused before the first show,
    // paused again when an ancestor hides, and paused when animation is turned off.
    const double inf = std::numeric_limits<double>::infinity();
    auto *rainbow = new RainbowAnimatedWidget(inf, 60, [] { return solidBox(Qt::white, {140, 60}); }, true);
    QCOMPARE(rainbow->clock()->state(), QAbstractAnimation::Paused); // not shown yet
    Stage stage(rainbow);
    QCOMPARE(rainbow->clock()->state(), QAbstractAnimation::Running);
    stage.root.hide(); // a parent hidden, as a page left
    QCOMPARE(rainbow->clock()->state(), QAbstractAnimation::Paused);
    stage.root.show();
    QCOMPARE(rainbow->clock()->state(), QAbstractAnimation::Running);
    rainbow->setAnimate(false);
    QCOMPARE(rainbow->clock()->state(), QAbstractAnimation::Paused);
    rainbow->setAnimate(true);
    QCOMPARE(rainbow->clock()->state(), QAbstractAnimation::Running);
}

namespace {
// A rounded outline that counts the times it really paints.
class CountingOutline : public QWidget
{
public:
    // Count of paintEvent calls, read by the test to see whether the outline was redrawn.
    int painted = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++painted;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        // Inset by 1 so the 2-pixel pen, centred on the path, stays inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
};
} // namespace

// An outline through the rainbow with a button over its middle, as the
// action panels: a frame repaints the outline's cells, never the button, and
// the outline itself paints only for its mask.
void TestUiKit::rainbowFrameRepaintsOnlyItsOutline()
{
    // outline is captured from the factory so the test can read its paint count.
    CountingOutline *outline = nullptr;
    auto *rainbow = new RainbowAnimatedWidget(
        std::numeric_limits<double>::infinity(), 92, [&outline] { return outline = new CountingOutline; }, true);
    Stage stage(rainbow);
    stage.root.resize(300, 92);
    // The button is a sibling on the stage root, not a child of the rainbow. It is placed over the
    // rainbow's middle, covering 40..259 by 25..66.
    auto *button = solidBox(Qt::darkRed, {220, 42});
    button->setParent(&stage.root);
    button->move(40, 25);
    button->show();
    // Waits until a mask has been taken and a frame region exists, then lets pending events run,
    // so the counts read next are settled.
    QTRY_VERIFY(rainbow->masksTaken() > 0 && !rainbow->frameRegion().isEmpty());
    QCoreApplication::processEvents();
    const int masks = rainbow->masksTaken();
    const int outlinePaints = outline->painted;

    // Counts are compared with the values read just above. Over at least 10 frames the button is
    // never painted, and the rainbow paints only inside its frame region. The outline is not
    // redrawn and no mask is taken again. (150, 46) lies under the button and outside that region.
    testsupport::PaintCounter paints;
    QTRY_VERIFY(paints.of(rainbow) >= 10); // the clock runs and frames are painted
    QCOMPARE(paints.of(button), 0);
    QVERIFY((paints.regionOf(rainbow) - rainbow->frameRegion()).isEmpty());
    QCOMPARE(outline->painted, outlinePaints);
    QCOMPARE(rainbow->masksTaken(), masks);
    QVERIFY(!rainbow->frameRegion().contains(QPoint(150, 46)));
}

// A label that pulses, as the rail's "not synchronized" line: its text is
// drawn once, each frame of the fade only puts it through the opacity, and
// it looks as the label drawn straight.
void TestUiKit::fadingLabelDrawsItsTextOnce()
{
    // Text, pixel size, colour and fixed size are set first, and the straight grab is taken before
    // any opacity is set.
    auto *label = new QVTextLabel;
    label->setText(QStringLiteral("Is not synchronized.."));
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(0xFFFF5963));
    label->setPalette(palette);
    label->setFixedSize(160, 20);
    Stage stage(label);
    const QImage straight = grabImage(&stage.root);

    // Opacity 1 must give the same picture as never setting it. Then come eleven frames, from 0 to
    // 1 in tenths.
    label->setPaintOpacity(1);
    QCOMPARE(grabImage(&stage.root), straight);
    for (int frame = 0; frame <= 10; ++frame) {
        label->setPaintOpacity(frame / 10.0);
        grabImage(&stage.root);
    }
    // One picture of the text served every frame. After a new text, exactly one more is made.
    QCOMPARE(label->picturesMade(), 1);
    label->setPaintOpacity(1);
    QCOMPARE(grabImage(&stage.root), straight);
    label->setText(QStringLiteral("Synchronizing.."));
    grabImage(&stage.root);
    QCOMPARE(label->picturesMade(), 2);
}

// A card whose shadow is kept, under a neighbour that repaints across it on
// every frame (as the versions page's rainbows across its cards): the shadow
// is made again only when the card's shapes change, and it looks as Qt's.
void TestUiKit::keptShadowIsMadeOnceForRepaintsAcross()
{
    KeptShadowEffect *kept = nullptr;
    // Builds one card: a 120 by 60 widget with a white label. It is shadowed either by
    // KeptShadowEffect or by Qt's drop shadow, both with blur 4, offset (0, 2) and white at alpha
    // 200. kept holds the last KeptShadowEffect made.
    const auto card = [&kept](bool keep) {
        auto *w = new QWidget;
        w->setFixedSize(120, 60);
        auto *label = new QLabel(QStringLiteral("Card"), w);
        label->setGeometry(10, 10, 100, 20);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(p);
        if (keep) {
            kept = new KeptShadowEffect(4, QPointF(0, 2), QColor(255, 255, 255, 200), w);
            w->setGraphicsEffect(kept);
        } else {
            auto *qt = new QGraphicsDropShadowEffect(w);
            qt->setBlurRadius(4);
            qt->setOffset(0, 2);
            qt->setColor(QColor(255, 255, 255, 200));
            w->setGraphicsEffect(qt);
        }
        return w;
    };
    QWidget *qtCard = card(false);
    Stage qtStage(qtCard, QColor(40, 40, 40));
    QWidget *keptCard = card(true);
    Stage keptStage(keptCard, QColor(40, 40, 40));
    const QImage qtLook = grabImage(&qtStage.root);
    const QImage keptLook = grabImage(&keptStage.root);
    // Every pixel of the kept card's stage must be within 2 of the Qt card's.
    QCOMPARE(keptLook.size(), qtLook.size());
    for (int y = 0; y < qtLook.height(); ++y)
        for (int x = 0; x < qtLook.width(); ++x)
            QV_COMPARE_COLOR(keptLook.pixelColor(x, y), qtLook.pixelColor(x, y), 2);

    auto *neighbour = new QLabel(QStringLiteral("*"), &keptStage.root); // not opaque: what is under it repaints
    neighbour->setGeometry(100, 20, 30, 30); // over the card's right edge
    neighbour->show();
    // Lets the neighbour be shown and painted once, so any shadow it causes is already counted in
    // made.
    QCoreApplication::processEvents();
    const int made = kept->shadowsMade();
    QVERIFY(made > 0);
    testsupport::PaintCounter paints;
    // Ten updates of the neighbour, each processed, repaint the card under it. At least five
    // repaints reach the card, and made must not change.
    for (int frame = 0; frame < 10; ++frame) {
        neighbour->update();
        QCoreApplication::processEvents();
    }
    QVERIFY(paints.of(keptCard) >= 5); // the card was repainted across
    QCOMPARE(kept->shadowsMade(), made);
    // The new text changes the card's shapes, so a new shadow must be made. The repaint is queued,
    // hence the QTRY.
    keptCard->findChild<QLabel *>()->setText(QStringLiteral("A longer card"));
    QTRY_VERIFY(kept->shadowsMade() > made);
}

void TestUiKit::rainbowSlides()
{
    // A 60-high rainbow over a white box. The clock is stopped so frames are set by hand.
    const double inf = std::numeric_limits<double>::infinity();
    auto *rainbow = new RainbowAnimatedWidget(inf, 60, [] { return solidBox(Qt::white, {140, 60}); }, true);
    Stage stage(rainbow);
    stage.root.resize(140, 60);
    QCOMPARE(rainbow->height(), 60);
    rainbow->clock()->stop();

    rainbow->clock()->setCurrentTime(0);
    QImage img = grabImage(&stage.root);
    // At 0 ms the left edge is red, and the middle, x 70 of 140, is near (0, 255, 128) within 40.
    QV_COMPARE_COLOR(img.pixelColor(0, 30), QColor(255, 0, 0), 12);
    const QColor atHalf = img.pixelColor(70, 30);
    QV_COMPARE_COLOR(atHalf, QColor(0, 255, 128), 40);

    // At 1000 ms the red from the left edge has reached x 70. Since the colours repeat every 140
    // pixels, the left edge now shows what x 70 showed before.
    rainbow->clock()->setCurrentTime(1000); // half a box to the right
    img = grabImage(&stage.root);
    QV_COMPARE_COLOR(img.pixelColor(70, 30), QColor(255, 0, 0), 12);
    QV_COMPARE_COLOR(img.pixelColor(1, 30), atHalf, 40);

    rainbow->clock()->setCurrentTime(2000); // a full turn looks like the start
    // The clock's value is back at 0 after 2000 ms, so the middle shows its colour from 0 ms.
    QCOMPARE(rainbow->clock()->currentValue().toDouble(), 0.0);
    QV_COMPARE_COLOR(grabImage(&stage.root).pixelColor(70, 30), atHalf, 4);

    // With animation off, the child is shown plainly, white, and the height stays the same.
    rainbow->setAnimate(false);
    QV_COMPARE_COLOR(grabImage(&stage.root).pixelColor(70, 30), QColor(Qt::white), 2);
    QCOMPARE(rainbow->height(), 60);
}

// A frame is made and shown in bands: a shape low in a tall child takes the
// rainbow where it is, the same colour down each column, and nothing else does.
void TestUiKit::rainbowTallChildInBands()
{
    auto *rainbow = new RainbowAnimatedWidget(
        std::numeric_limits<double>::infinity(), 200,
        [] {
            // The child is 140 by 200, with one white 100 by 37 shape at (20, 150), low in it.
            auto *child = new QWidget;
            child->setFixedSize(140, 200);
            QWidget *shape = solidBox(Qt::white, {100, 37});
            shape->setParent(child);
            shape->move(20, 150);
            return child;
        },
        true);
    Stage stage(rainbow);
    stage.root.resize(140, 200);
    rainbow->clock()->stop();
    // At 300 ms every pixel outside the shape must be the black stage. Inside the shape, each
    // pixel must have the colour of its column at row 160, and not black, so every band of the
    // frame agrees.
    rainbow->clock()->setCurrentTime(300);
    const QImage img = grabImage(&stage.root);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 140; ++x) {
            const bool inShape = x >= 20 && x < 120 && y >= 150 && y < 187;
            const QColor expected = inShape ? img.pixelColor(x, 160) : QColor(0, 0, 0);
            if (img.pixelColor(x, y) != expected || (inShape && expected == QColor(0, 0, 0)))
                QFAIL(qPrintable(QStringLiteral("wrong at %1,%2").arg(x).arg(y)));
        }
}

// The frame keeps its child's shapes as a mask: a clock frame takes no new
// picture and repaints only the mask's ink, a new text shows in the rainbow.
void TestUiKit::rainbowMaskFollowsTheChild()
{
    // label is captured from the factory so its text can be changed later.
    QLabel *label = nullptr;
    auto *rainbow = new RainbowAnimatedWidget(
        std::numeric_limits<double>::infinity(), 60,
        [&label] {
            label = new QLabel(QStringLiteral("I"));
            QFont font = label->font();
            font.setPixelSize(40);
            font.setBold(true);
            label->setFont(font);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Its box stays as it is whatever the text: only the text changes.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            return label;
        },
        true);
    Stage stage(rainbow);
    stage.root.resize(300, 60);
    rainbow->clock()->stop();
    rainbow->clock()->setCurrentTime(0);
    // A column has ink when any pixel in it is brighter than 80 in some channel, over the black
    // stage.
    const auto inkInColumn = [](const QImage &img, int x) {
        for (int y = 0; y < img.height(); ++y) {
            const QColor c = img.pixelColor(x, y);
            if (qMax(c.red(), qMax(c.green(), c.blue())) > 80)
                return true;
        }
        return false;
    };
    QImage img = grabImage(&stage.root);
    // The single "I" at the left leaves column 200 dark.
    QVERIFY(!inkInColumn(img, 200));
    QPoint glyph(-1, -1);
    // The first lit pixel in the left 40 columns is taken as a point of the glyph.
    for (int x = 0; x < 40 && glyph.x() < 0; ++x)
        for (int y = 0; y < img.height() && glyph.x() < 0; ++y)
            if (img.pixelColor(x, y).red() > 80 || img.pixelColor(x, y).green() > 80)
                glyph = QPoint(x, y);
    QVERIFY(glyph.x() >= 0);
    // A mask has been taken, and the frame region covers the glyph but not (200, 30).
    const int taken = rainbow->masksTaken();
    QVERIFY(taken > 0);
    const QRegion ink = rainbow->frameRegion();
    QVERIFY(ink.contains(glyph));
    QVERIFY(!ink.contains(QPoint(200, 30)));

    // A new clock time repaints in new colours without taking a new mask.
    rainbow->clock()->setCurrentTime(500);
    QVERIFY(img != grabImage(&stage.root)); // the rainbow moved
    QCOMPARE(rainbow->masksTaken(), taken);

    // Twenty-four letters reach column 200. That column gets ink, a new mask is taken, and the
    // region grows to cover (200, 30).
    label->setText(QStringLiteral("IIIIIIIIIIIIIIIIIIIIIIII"));
    QTRY_VERIFY(inkInColumn(grabImage(&stage.root), 200));
    QVERIFY(rainbow->masksTaken() > taken);
    QVERIFY(rainbow->frameRegion().contains(QPoint(200, 30)));
}

// A card's shadow at the screen's scale: the whole effect's picture lies
// around the shape at every scale, and the one stretched from a small card's
// shadow is the same picture, but for a level of rounding.
void TestUiKit::cardShadowAtEveryScale_data()
{
    // Four scales with three sizes at each: a card, a wide card of odd size and a small card.
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QSizeF>("size");
    for (const qreal dpr : {1.0, 1.25, 1.5, 2.0}) {
        QTest::addRow("card at %g", dpr) << dpr << QSizeF(375, 400);
        QTest::addRow("wide, odd at %g", dpr) << dpr << QSizeF(561, 301);
        QTest::addRow("small at %g", dpr) << dpr << QSizeF(90, 80);
    }
}

void TestUiKit::cardShadowAtEveryScale()
{
    QFETCH(qreal, dpr);
    QFETCH(QSizeF, size);
    constexpr double kBlur = 8;
    constexpr qreal kRadius = 16;
    const QColor shadow(0, 0, 0, 60);
    // margin is the room added around the shape on every side of the picture.
    const int margin = qv::dropShadowMargin(kBlur);
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(), size), kRadius, kRadius);
    const QImage whole = qv::dropShadowPicture(body, Qt::white, size, dpr, kBlur, shadow)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The picture covers the shape plus the margin on each side, in device pixels. A 90 by 80 card
    // at 1.25 gives (90 + 2·margin)·1.25 by (80 + 2·margin)·1.25, rounded by toSize.
    const QSize expected = ((size + QSizeF(2 * margin, 2 * margin)) * dpr).toSize();
    QCOMPARE(whole.size(), expected);
    QCOMPARE(whole.devicePixelRatio(), dpr);
    // Under the shape the shadow is whole, just outside each side it fades,
    // and it is gone at the picture's edge.
    const QPoint centre(expected.width() / 2, expected.height() / 2);
    // At the middle, under the shape, the shadow has its full alpha of 60, within 1.
    QVERIFY2(qAbs(qAlpha(whole.pixel(centre)) - shadow.alpha()) <= 1, qPrintable(QString::number(qAlpha(whole.pixel(centre)))));
    // out is margin − 2 logical pixels in from the picture's edge, that is 2 pixels outside the
    // shape, turned into device pixels. On all four sides the alpha there lies strictly between 0
    // and 60.
    const int out = qRound((margin - 2) * dpr);
    for (const QPoint at : {QPoint(out, centre.y()), QPoint(expected.width() - 1 - out, centre.y()),
                            QPoint(centre.x(), out), QPoint(centre.x(), expected.height() - 1 - out)})
        QVERIFY2(qAlpha(whole.pixel(at)) > 0 && qAlpha(whole.pixel(at)) < shadow.alpha(),
                 qPrintable(QStringLiteral("(%1, %2): %3").arg(at.x()).arg(at.y()).arg(qAlpha(whole.pixel(at)))));
    // The picture's left edge at mid-height is fully clear.
    QCOMPARE(qAlpha(whole.pixel(0, centre.y())), 0);

    // The stretched picture must match the whole one in size, in scale and, pixel by pixel, in
    // alpha within 2. The worst point is kept for the failure message.
    const QImage stretched = qv::roundedRectShadowPicture(size, kRadius, Qt::white, dpr, kBlur, shadow)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(stretched.size(), whole.size());
    QCOMPARE(stretched.devicePixelRatio(), dpr);
    int worst = 0;
    QPoint worstAt;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const int apart = qAbs(qAlpha(whole.pixel(x, y)) - qAlpha(stretched.pixel(x, y)));
            if (apart > worst) {
                worst = apart;
                worstAt = QPoint(x, y);
            }
        }
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1 apart at (%2, %3)").arg(worst).arg(worstAt.x()).arg(worstAt.y())));
}

void TestUiKit::grayImage()
{
    // The gray image wraps a child of red 200, green 40, blue 40.
    auto *image = new GrayColoredImage([] { return solidBox(QColor(200, 40, 40), {40, 40}); }, true);
    Stage stage(image);
    // The gray is the weighted sum 0.3·200 + 0.59·40 + 0.11·40 = 60 + 23.6 + 4.4 = 88, within 3.
    const int lum = qRound(0.3 * 200 + 0.59 * 40 + 0.11 * 40);
    QV_COMPARE_COLOR(grabImage(&stage.root).pixelColor(20, 20), QColor(lum, lum, lum), 3);
    // With graying off, the child's own colour shows.
    image->setGray(false);
    QV_COMPARE_COLOR(grabImage(&stage.root).pixelColor(20, 20), QColor(200, 40, 40), 2);
}

void TestUiKit::markdownStyles()
{
    // The source has a heading, body text with strong and emphasis, a quote, inline code, a link
    // and a list item, in white at 14 px.
    auto *md = new ColoredMarkdownWidget(QStringLiteral("# Title\n\nBody **strong** *em*\n\n> quoted\n\n`code` "
                                            "[site](https://example.com)\n\n- item\n"),
                             Qt::white, 14);
    const QTextDocument *doc = md->document();
    // Each fragment is matched by its text or its format, and each kind must be seen at least
    // once.
    bool sawHeading = false, sawQuote = false, sawCode = false, sawLink = false, sawBody = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            const QColor c = cf.foreground().color();
            if (f.text() == QLatin1String("Title")) {
                sawHeading = true;
                // The heading is 24 px, weight 700, white.
                QCOMPARE(cf.intProperty(QTextFormat::FontPixelSize), 24);
                QCOMPARE(cf.fontWeight(), 700);
                QCOMPARE(c, QColor(Qt::white));
            } else if (f.text().contains(QLatin1String("quoted"))) {
                sawQuote = true;
                // Quoted text is white at 80 percent alpha: qRound(255·0.8) = 204.
                QCOMPARE(c.alpha(), qRound(255 * 0.8));
            } else if (f.text() == QLatin1String("code")) {
                sawCode = true;
                QCOMPARE(cf.fontFamilies().toStringList().value(0), QStringLiteral("monospace"));
            } else if (cf.isAnchor()) {
                sawLink = true;
                QVERIFY(cf.fontUnderline());
                QCOMPARE(c, QColor(Qt::white));
            } else if (f.text().startsWith(QLatin1String("Body"))) {
                sawBody = true;
                QCOMPARE(cf.intProperty(QTextFormat::FontPixelSize), 14);
            }
        }
    }
    QVERIFY(sawHeading && sawQuote && sawCode && sawLink && sawBody);

    // Shown on a dark background and given room to lay out, the text must take more than 60 pixels
    // of height.
    Stage stage(md, QColor(0x1D, 0x24, 0x28));
    stage.root.resize(300, 300);
    QTRY_VERIFY(md->height() > 60);
    // The heading's glyphs are drawn in white on the dark background.
    const QImage img = grabImage(&stage.root);
    // Counts pixels with lightness above 240 in the top-left 100 by 30, where the heading is laid
    // out.
    int white = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 30; ++y)
            white += img.pixelColor(x, y).lightness() > 240;
    QVERIFY(white > 20);
}

void TestUiKit::markdownRefusesRawHtmlAndOpensNoLinks()
{
    // Raw HTML in the source: a bold tag, an image from an address, an anchor and a coloured span.
    // Every fragment comes out with no image, no anchor, a weight below 700 and white, so none of
    // the tags took effect.
    ColoredMarkdownWidget md(QStringLiteral("Hi <b>bold</b> <img src=\"http://127.0.0.1:1/x.png\">\n\n"
                                            "<a href=\"javascript:alert(1)\">click</a>\n\n"
                                            "<span style=\"color:red\">red</span>"));
    const QTextDocument *doc = md.document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            QVERIFY(!cf.isImageFormat());
            QVERIFY(!cf.isAnchor());
            QVERIFY(cf.fontWeight() < 700);
            QCOMPARE(cf.foreground().color(), QColor(Qt::white));
        }

    // A click on a link goes nowhere.
    auto *link = new ColoredMarkdownWidget(QStringLiteral("[go](https://example.com)"));
    // A Markdown link this time. A click at (5, 5), on its text, must reach no URL opener.
    Stage stage(link);
    m_opened.clear();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(m_opened.isEmpty());
}

void TestUiKit::markdownReadsNoLocalFile_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QString>("form");
    QTest::newRow("picture, file address") << false << "file://%1";
    QTest::newRow("picture, bare path") << false << "%1";
    QTest::newRow("fifo, file address") << true << "file://%1";
    QTest::newRow("fifo, bare path") << true << "%1";
}

void TestUiKit::markdownReadsNoLocalFile()
{
    QFETCH(bool, fifo);
    QFETCH(QString, form);
    // The directory and what is in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(fifo ? QStringLiteral("pipe") : QStringLiteral("red.png"));
    if (fifo) {
        // mkfifo returns 0 on success, and mode 0600 makes the pipe readable and writable by its
        // owner only.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QImage red(40, 40, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path));
    }
    // Something that opens the FIFO would block; a writer that finds a reader
    // lets it go and tells.
    std::atomic<bool> stop{false}, readerSeen{false};
    // writer stays empty in the picture rows, so joinable() is false there and nothing is joined.
    std::thread writer;
    if (fifo)
        writer = std::thread([&] {
            // Opening a FIFO for writing with O_NONBLOCK fails while no reader has it open, so
            // each success means something opened it for reading. Closing at once lets that
            // reader's open complete. The thread retries every 5 ms until stop is set.
            while (!stop) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    readerSeen = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });

    // An image reference to the local path, written in the row's form.
    auto *md = new ColoredMarkdownWidget(QStringLiteral("News\n\n![x](%1)\n").arg(form.arg(path)));
    Stage stage(md, QColor(0x1D, 0x24, 0x28));
    stage.root.resize(300, 200);
    // One pass of events gives the widget its chance to load. The thread is then stopped and
    // joined before any check, so it ends whatever the outcome.
    QCoreApplication::processEvents();
    const QImage shot = grabImage(&stage.root);
    stop = true;
    if (writer.joinable())
        writer.join();

    // There must be no read of the FIFO, and no pixel within 20 of the picture's red anywhere in
    // the grab.
    QVERIFY(!readerSeen);
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += uikit::near(shot.pixelColor(x, y), QColor(Qt::red), 20);
    QCOMPARE(red, 0);
}

// --- drop-downs -----------------------------------------------------------------

void TestUiKit::dropDownHintAndPicks()
{
    // The controller starts at 5, which no option holds, so the hint shows and no value is
    // current.
    FormFieldController<int> controller(5); // not among the options
    QList<std::optional<int>> changes;
    QuorvinDropDown<int>::Params p;
    p.controller = &controller;
    p.hintText = QStringLiteral("Choose");
    p.options = {0, 1, 3, 7};
    // Labels cover only the first two options, 0 and 1, so 3 and 7 are shown by their own text.
    p.optionLabels = {QStringLiteral("Off"), QStringLiteral("1 day")};
    p.onChanged = [&](const std::optional<int> &v) { changes << v; };
    p.width = 200;
    p.height = 40;
    p.fillColor = QColor::fromRgba(0xFF2B2B2B);
    p.textStyle = QuorvinTheme::of().bodyMedium();
    p.icon = QVIcon::material(0xe5cf, 24, QColor::fromRgba(0xFF8D8D8D));
    QuorvinDropDown<int> dropDown(p);
    dropDown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dropDown));

    QCOMPARE(dropDown.size(), QSize(200, 40));
    QVERIFY(dropDown.showsHint());
    QCOMPARE(dropDown.shownText(), QStringLiteral("Choose"));
    QVERIFY(!dropDown.currentValue());
    // (100, 3) is in the middle near the top edge, on the fill above any text.
    QV_COMPARE_COLOR(grabImage(&dropDown).pixelColor(100, 3), QColor::fromRgba(0xFF2B2B2B), 4);

    // Emitting activated stands in for the user's pick without opening the menu. Index 2 is option
    // 3.
    emit dropDown.comboBox()->activated(2);
    QCOMPARE(controller.value(), std::optional<int>(3));
    QCOMPARE(changes, (QList<std::optional<int>>{3}));
    QCOMPARE(dropDown.shownText(), QStringLiteral("3")); // no label: the option's own text

    // Picking the value already held reports no change.
    emit dropDown.comboBox()->activated(2); // the same option again
    QCOMPARE(changes.size(), 1);

    // Resetting the controller from outside the drop-down returns it to 5. The change is reported
    // once, and since 5 is no option the hint shows again.
    controller.reset(); // another writer of the value
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.last(), std::optional<int>(5));
    QVERIFY(dropDown.showsHint());

    // Each menu row is 48 high, and the menu's corners are rounded by 4.
    QCOMPARE(dropDown.comboBox()->view()->sizeHintForRow(0), 48);
    QCOMPARE(dropDown.comboBox()->look().menuRadius, 4.0);
}

void TestUiKit::dropDownLabels()
{
    // The options hold A twice, each time with a different label.
    FormFieldController<QString> controller(QStringLiteral("B"));
    QuorvinDropDown<QString>::Params p;
    p.controller = &controller;
    p.options = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")};
    p.optionLabels = {QStringLiteral("first"), QStringLiteral("Zone B"), QStringLiteral("later")};
    QuorvinDropDown<QString> dropDown(p);
    QCOMPARE(dropDown.shownText(), QStringLiteral("Zone B"));
    QCOMPARE(dropDown.comboBox()->count(), 3);
    // Both A rows show "later", the label given to the last A, so for a repeated value one label
    // serves every row of it. B shows its own label.
    QCOMPARE(dropDown.comboBox()->itemText(0), QStringLiteral("later"));
    QCOMPARE(dropDown.comboBox()->itemText(2), QStringLiteral("later"));
}

void TestUiKit::languagePickerOrderAndCodes()
{
    QStringList picked;
    QuorvinLanguageSelector::Params p;
    // The list is the known languages plus the added "xx", and the current language is zh_Hans.
    p.currentLanguage = QStringLiteral("zh_Hans");
    p.languages = QVLocalizations::languages() + QStringList{QStringLiteral("xx")};
    p.onChanged = [&](const QString &code) { picked << code; };
    p.textStyle = QuorvinTheme::of().bodyMedium();
    QuorvinLanguageSelector selector(p);
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));

    QCOMPARE(selector.size(), QSize(200, 40));
    // The current language comes first, and the added "xx" is not offered.
    QCOMPARE(selector.itemCodes(), (QStringList{"zh_Hans", "en", "de", "pt", "ru", "es"}));
    QCOMPARE(selector.comboBox()->shownText(), QStringLiteral("中文 (简体)"));
    // The box is filled with 0xFF272727 at the top middle, above the text.
    QV_COMPARE_COLOR(grabImage(&selector).pixelColor(100, 3), QColor::fromRgba(0xFF272727), 4);

    // The shown language and its 24-wide arrow (4 apart) sit in the middle of
    // the box together: the white text's middle is 14 left of the box's.
    for (const char *code : {"en", "ru", "zh_Hans"}) {
        // Each of three languages is shown in white, so the text can be told from the background
        // and the arrow.
        QuorvinLanguageSelector::Params shown = p;
        shown.currentLanguage = QLatin1String(code);
        shown.textStyle.color = Qt::white;
        selector.setParams(shown);
        const QImage img = grabImage(&selector);
        int left = img.width(), right = -1;
        for (int y = 8; y < img.height() - 8; ++y) // inside the rounded corners
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() > 230) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY2(right > left, code);
        // The text's middle, (left + right)/2, plus 14 must be within 3 of 100, the box's middle.
        QVERIFY2(qAbs((left + right) / 2.0 + 14 - 100) <= 3,
                 qPrintable(QStringLiteral("%1: text from %2 to %3").arg(QLatin1String(code)).arg(left).arg(right)));
    }
    // Back to the first parameters, with zh_Hans current, before the real pick.
    selector.setParams(p);

    // A real pick through the open menu.
    QVStyledComboBox *combo = selector.comboBox();
    // The popup is opened as the user's click would, and the test waits until its view shows.
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());

    // The menu has rounded corners and a shadow under it.
    QWidget *menu = view->parentWidget();
    // The popup container, the view's parent, is grabbed whole, so the area around the view is in
    // the picture.
    const QImage shot = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect box = view->geometry();
    // Just inside the view's top-left corner the picture is more than half transparent, so the
    // corner is rounded.
    QVERIFY2(shot.pixelColor(box.topLeft() + QPoint(1, 1)).alpha() < 128, "square corner");
    QV_COMPARE_COLOR(shot.pixelColor(box.center()), QColor::fromRgba(0xFF272727), 4);
    // The point 3 pixels below the view's bottom must lie in the picture, and it must be dark and
    // partly opaque: the shadow.
    const QPoint under(box.center().x(), box.bottom() + 3);
    QVERIFY2(shot.rect().contains(under), "no room for the shadow");
    const QColor below = shot.pixelColor(under);
    QVERIFY2(below.alpha() > 20 && below.lightness() < 40, qPrintable(uikit::describe(below)));
    // Row 2 is de, after zh_Hans and en in itemCodes. Clicking it reports "de" once.
    const QRect row = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_COMPARE(picked, QStringList{QStringLiteral("de")});

    // With de current, the box shows Deutsch. With an empty code nothing is selected, so the index
    // is −1.
    p.currentLanguage = QStringLiteral("de");
    selector.setParams(p);
    QCOMPARE(selector.comboBox()->shownText(), QStringLiteral("Deutsch"));
    p.currentLanguage = QString();
    selector.setParams(p);
    QCOMPARE(selector.comboBox()->currentIndex(), -1);
}

// --- shared components ----------------------------------------------------------

void TestUiKit::closeButton()
{
    int taps = 0;
    QVAsyncCallback::Done pending;
    // The close button's handler counts taps and holds done, so the test decides when each press
    // ends.
    CloseButtonWidgetWidget close(QVAsyncCallback([&](QVAsyncCallback::Done done) {
        ++taps;
        pending = done;
    }));
    close.show();
    QVERIFY(QTest::qWaitForWindowExposed(&close));
    QuorvinIconButton *b = close.button();
    // A 40 by 40 round button: the corner radius of 20 is half its side. Its icon is grey, and
    // white on hover.
    QCOMPARE(b->size(), QSize(40, 40));
    QCOMPARE(b->params().borderRadius, 20.0);
    QCOMPARE(b->iconColor(), std::optional<QColor>(QColor::fromRgba(0xFF8D8D8D)));
    QCOMPARE(b->params().hoverIconColor, std::optional<QColor>(QColor(Qt::white)));
    QCOMPARE(b->effectiveIcon().codePoint, char32_t(0xe5c9));

    // Two clicks give one tap, because the second arrives while the first is pending, and no
    // spinner shows meanwhile. After done, a third click taps again.
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(taps, 1);
    QVERIFY(!b->spinner()->isVisible()); // pending, but no spinner
    pending();
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(taps, 2);
}

void TestUiKit::closeButtonTakesLentModel()
{
    // A model made outside the widget is lent to it through wrapWithModel. The host is deleted at
    // the end of the scope together with inner, which is made as its child.
    auto lent = std::make_shared<CloseButtonWidgetModel>();
    int rebuilds = 0;
    CloseButtonWidgetWidget *inner = nullptr;
    std::unique_ptr<QWidget> host(wrapWithModel<CloseButtonWidgetModel>(
        lent,
        [&](QWidget *h) {
            inner = new CloseButtonWidgetWidget([] {}, 1, h);
            return inner;
        },
        [&] { ++rebuilds; }));
    // The inner widget uses the lent model itself. Being lent, the model is not disposed of with
    // the widget, and wrapping has initialised it.
    QCOMPARE(inner->model().get(), lent.get());
    QVERIFY(!lent->disposeWithWidget);
    QVERIFY(lent->isInitialized);
    // updatePage on the model runs the rebuild callback once.
    lent->updatePage();
    QCOMPARE(rebuilds, 1);

    // A widget made with no model gets its own, which it disposes of with itself.
    CloseButtonWidgetWidget own([] {});
    QVERIFY(own.model() && own.model().get() != lent.get());
    QVERIFY(own.model()->disposeWithWidget);
}

void TestUiKit::emptyListText()
{
    EmptyListWidgetWidget empty;
    empty.show();
    // Plain text format keeps the label from reading its text as markup.
    QCOMPARE(empty.label()->textFormat(), Qt::PlainText);
    QCOMPARE(empty.label()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFA6ADB5));
    QCOMPARE(empty.label()->font().pixelSize(), 14);

    // The language is switched to German and then English, and the text follows each switch. The
    // code from before is set back, so later test functions see the same language.
    const QString before = QVLanguageController::instance()->languageCode();
    QVLanguageController::instance()->setLocale(QStringLiteral("de"));
    QCOMPARE(empty.label()->text(), QStringLiteral("Keine Ergebnisse gefunden"));
    QVLanguageController::instance()->setLocale(QStringLiteral("en"));
    QCOMPARE(empty.label()->text(), QStringLiteral("No results found"));
    QVLanguageController::instance()->setLocale(before);
}

void TestUiKit::cardFrame()
{
    // The first argument is the border width, 3 pixels by the checks below. The frame is grey on a
    // black stage.
    auto *frame = new BorderWidget2Widget(3, QColor::fromRgba(0xFF3E3E3E), 16);
    Stage stage(frame, QColor(0, 0, 0));
    stage.root.resize(120, 80);
    // The stage's resize reaches the frame through the layout. Waiting for the size keeps the grab
    // from catching an older one.
    QTRY_COMPARE(frame->size(), QSize(120, 80));
    const QImage img = grabImage(&stage.root);
    const QColor grey = QColor::fromRgba(0xFF3E3E3E);
    // Each edge sample is 1 pixel in, inside the 3-wide border.
    QV_COMPARE_COLOR(img.pixelColor(1, 40), grey, 4);   // left edge
    QV_COMPARE_COLOR(img.pixelColor(60, 1), grey, 4);   // top edge
    QV_COMPARE_COLOR(img.pixelColor(118, 1), grey, 4);  // square top-right corner
    QV_COMPARE_COLOR(img.pixelColor(118, 78), grey, 4); // square bottom-right corner
    QV_COMPARE_COLOR(img.pixelColor(1, 1), QColor(0, 0, 0), 4); // rounded top-left
    QV_COMPARE_COLOR(img.pixelColor(60, 40), QColor(0, 0, 0), 2); // transparent inside
    QV_COMPARE_COLOR(img.pixelColor(5, 40), QColor(0, 0, 0), 2);  // 3 wide only
}

// The picture of `widget` alone on black at `size`.
static QImage stagedImage(QWidget *widget, QSize size)
{
    Stage stage(widget, QColor(0, 0, 0));
    stage.root.resize(size);
    if (!QTest::qWaitFor([&] { return widget->size() == size; }))
        return {};
    return grabImage(&stage.root);
}

// The two frames differ only in their right corners: their left halves are
// the same pixels, and the round one leaves its right corners open.
void TestUiKit::roundFrameSharesTheCardFramesDrawing()
{
    const QColor grey = QColor::fromRgba(0xFF3E3E3E), black(0, 0, 0);
    const QImage round = stagedImage(new BorderWidgetWidget(3, grey, 16), {120, 80});
    const QImage card = stagedImage(new BorderWidget2Widget(3, grey, 16), {120, 80});
    QVERIFY(!round.isNull() && !card.isNull());
    // The left 60 columns are the same pixels in both frames.
    QCOMPARE(round.copy(0, 0, 60, 80), card.copy(0, 0, 60, 80));
    QV_COMPARE_COLOR(round.pixelColor(118, 1), black, 4);  // rounded top-right
    QV_COMPARE_COLOR(round.pixelColor(118, 78), black, 4); // rounded bottom-right
    QV_COMPARE_COLOR(round.pixelColor(118, 40), grey, 4);  // right edge
    QV_COMPARE_COLOR(round.pixelColor(60, 40), black, 2);  // transparent inside

    auto *thin = new BorderWidget2Widget(3, grey, 16);
    // A width of 0 draws nothing, so the left edge at (1, 40) shows the black stage.
    thin->setBorderWidth(0);
    QCOMPARE(stagedImage(thin, {120, 80}).pixelColor(1, 40), black); // nothing drawn at width 0
}

// A box fills its shape; an outline lies on its edge, inside it.
void TestUiKit::roundedBox()
{
    const QColor fill = QColor::fromRgba(0xFF121212), line = QColor::fromRgba(0xFF3E3E3E), black(0, 0, 0);
    // The first box has corners of 12 all round and an outline in the line colour. The second has
    // a corner list and no outline.
    auto *outlined = new QVRoundedBox({fill, QVCornerRadii::all(12), line});
    auto *panel = new QVRoundedBox({fill, {16, 0, 16, 0}, std::nullopt});
    outlined->setMinimumSize(120, 80); // no content to give them a size
    panel->setMinimumSize(120, 80);
    const QImage a = stagedImage(outlined, {120, 80});
    const QImage b = stagedImage(panel, {120, 80});
    QVERIFY(!a.isNull() && !b.isNull());
    QV_COMPARE_COLOR(a.pixelColor(60, 0), line, 8);  // the outline on the top edge
    QV_COMPARE_COLOR(a.pixelColor(60, 40), fill, 2); // filled inside
    QV_COMPARE_COLOR(a.pixelColor(0, 0), black, 4);  // round corners
    QV_COMPARE_COLOR(a.pixelColor(119, 79), black, 4);
    QV_COMPARE_COLOR(b.pixelColor(60, 0), fill, 2);  // no outline: the fill reaches the edge
    QV_COMPARE_COLOR(b.pixelColor(0, 0), black, 4);  // round left corners
    QV_COMPARE_COLOR(b.pixelColor(119, 0), fill, 2); // square right ones
    QV_COMPARE_COLOR(b.pixelColor(119, 79), fill, 2);
}

void TestUiKit::startBusinessText_data()
{
    // A null text and an empty text both give the fallback line. A text of its own is shown as
    // given, tags and all.
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("shown");
    const QString fallback = QStringLiteral("🚀 Launch your VR business today..");
    QTest::newRow("null") << std::optional<QString>() << fallback;
    QTest::newRow("empty") << std::optional<QString>(QString()) << fallback;
    QTest::newRow("own") << std::optional<QString>(QStringLiteral("<b>Start</b> now"))
                         << QStringLiteral("<b>Start</b> now");
}

void TestUiKit::startBusinessText()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, shown);
    StartBusinessTextWidget w(text);
    QCOMPARE(w.label()->text(), shown);
    // Plain text format shows tags as characters. The text is 28 px at weight 600.
    QCOMPARE(w.label()->textFormat(), Qt::PlainText);
    QCOMPARE(w.label()->font().pixelSize(), 28);
    QCOMPARE(w.label()->font().weight(), QFont::Weight(600));
}

void TestUiKit::startBusinessTextNeverCut_data()
{
    // Four languages, three window widths and two localization keys give 24 rows. The line's width
    // is the window less 120, so 1024 gives 904, the same width as the last row.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // The starting page's line is the window less 60 on each side.
    for (const char *language : {"en", "ru", "zh_Hans", "de"})
        for (int window : {1024, 1920, 3840})
            for (const char *key : {"tqknk96p", "3i5gzuv3"})
                QTest::addRow("%s %s %d", key, language, window) << key << language << window - 120;
    // A long text of its own, at the narrowest width.
    QTest::addRow("long own text") << "" << "en" << 904;
}

void TestUiKit::startBusinessTextNeverCut()
{
    QFETCH(QString, key);
    QFETCH(QString, language);
    QFETCH(int, width);
    // The language is set only to look the text up and is set back at once, since the widget is
    // given the text itself.
    const QString before = QVLanguageController::instance()->languageCode();
    QVLanguageController::instance()->setLocale(language);
    const QString text = key.isEmpty() ? QStringLiteral("🚀 Launch your VR business today, tomorrow and on every "
                                                        "day after that, in every city of the country..")
                                       : QVLocalizations::of().getText(key);
    QVLanguageController::instance()->setLocale(before);
    QWidget box;
    auto *layout = new QVBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new StartBusinessTextWidget(text, &box);
    layout->addWidget(line);
    box.resize(width, 60);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel *label = line->label();
    // The laid-out label holds every line of its text at the size it draws.
    const QRect area = label->contentsRect();
    // The wrapped bounding box of the text at the label's font, in a rectangle of the label's
    // width and 2^20 high, so height never limits it. It must fit the label's contents in both
    // directions.
    const QRect needed = QFontMetrics(label->font()).boundingRect(QRect(0, 0, area.width(), 1 << 20),
                                                                   Qt::TextWordWrap | Qt::AlignHCenter, label->text());
    QVERIFY2(needed.height() <= area.height(), qPrintable(QStringLiteral("%1 > %2 at %3 px")
                                                              .arg(needed.height()).arg(area.height())
                                                              .arg(label->font().pixelSize())));
    QVERIFY(needed.width() <= area.width());
    // geometry().bottom() is the label's last row, so + 1 is the row below it. The label ends
    // kBottomSpace above the bottom of the 60-high box.
    QCOMPARE(label->geometry().bottom() + 1, 60 - StartBusinessTextWidget::kBottomSpace);
    if (!key.isEmpty() && width >= 1800)
        QCOMPARE(label->font().pixelSize(), 28); // wide windows keep the full size
}

void TestUiKit::calventOpensStudioSite()
{
    // ru gets the site's bare address, and every other language tried gets it with /en added.
    QCOMPARE(CalventWidget::studioPageFor(QStringLiteral("ru")), CalventWidget::studioSiteUrl());
    for (const char *l : {"en", "de", "zh_Hans"})
        QCOMPARE(CalventWidget::studioPageFor(QLatin1String(l)), CalventWidget::studioSiteUrl() + "/en");

    // With ru set, the credit reads in Russian and its link is red. The click must open the bare
    // site, the ru page, and the language set before is restored afterwards.
    const QString before = QVLanguageController::instance()->languageCode();
    QVLanguageController::instance()->setLocale(QStringLiteral("ru"));
    CalventWidget credit;
    credit.show();
    QCOMPARE(credit.creditLabel()->text(), QStringLiteral("Разработано"));
    QCOMPARE(credit.link()->palette().color(QPalette::ButtonText), QColor::fromRgba(0xFFE81134));
    m_opened.clear();
    QTest::mouseClick(credit.link(), Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(CalventWidget::studioSiteUrl())});
    QVLanguageController::instance()->setLocale(before);
}

void TestUiKit::networkImageLoadsAndCaches()
{
    // An 8 by 8 green PNG is encoded into bytes in memory and served by a local HTTP server.
    QImage png(8, 8, QImage::Format_ARGB32);
    png.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");

    // requests counts hits on the route, and the second image must not add one.
    int requests = 0;
    QHttpServer server;
    server.route("/game.png", [&] {
        ++requests;
        QHttpServerResponse r("image/png", bytes);
        // max-age 3600 lets the disk cache keep the response for an hour.
        r.setHeader("Cache-Control", "max-age=3600");
        return r;
    });
    // Port 0 lets the system choose a free port. listen returns the chosen port, or 0 on failure.
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    QVERIFY(port);
    const QString url = QStringLiteral("http://127.0.0.1:%1/game.png").arg(port);

    auto *image = new ImageWidgetWidget(url);
    QSignalSpy loaded(image->imageView(), &QVNetworkImageView::imageLoaded);
    Stage stage(image);
    stage.root.resize(100, 60);
    // imageLoaded must arrive within 5 s, after a single request.
    QVERIFY(loaded.wait(5000));
    QCOMPARE(requests, 1);
    // The fade is stopped at 500 ms, and the grab there finds the full green within 3.
    image->imageView()->fade()->stop();
    image->imageView()->fade()->setCurrentTime(500);
    QV_COMPARE_COLOR(grabImage(&stage.root).pixelColor(50, 30), QColor(10, 200, 30), 3);

    // The second picture of the same address comes from the disk cache.
    QVNetworkImageView again(url);
    // A second view of the same address loads with the request count still at 1. The cache is a
    // QNetworkDiskCache that holds data and lives inside the view's cache directory.
    QSignalSpy loadedAgain(&again, &QVNetworkImageView::imageLoaded);
    QVERIFY(loadedAgain.wait(5000));
    QCOMPARE(requests, 1);
    auto *cache = qobject_cast<QNetworkDiskCache *>(QVNetworkImageView::network()->cache());
    QVERIFY(cache && cache->cacheSize() > 0);
    QVERIFY(cache->cacheDirectory().startsWith(QVNetworkImageView::cacheDirectory()));
}

void TestUiKit::networkImageRefusesOtherAddresses_data()
{
    // Addresses the view must not fetch: empty, a file, ftp, and text that is no URL.
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.png");
    QTest::newRow("not a url") << QStringLiteral("::no such::");
}

void TestUiKit::networkImageRefusesOtherAddresses()
{
    QFETCH(QString, address);
    // Neither loaded nor failed fires, because no request is made. The image stays null, and the
    // stage colour shows through at the middle.
    auto *image = new QVNetworkImageView(address);
    QSignalSpy loaded(image, &QVNetworkImageView::imageLoaded);
    QSignalSpy failed(image, &QVNetworkImageView::loadFailed);
    Stage stage(image, QColor(0x27, 0x27, 0x27));
    stage.root.resize(60, 40);
    QCoreApplication::processEvents();
    QCOMPARE(loaded.size(), 0);
    QCOMPARE(failed.size(), 0); // nothing was asked for
    QVERIFY(image->image().isNull());
    QV_COMPARE_COLOR(grabImage(&stage.root).pixelColor(30, 20), QColor(0x27, 0x27, 0x27), 1);
}

void TestUiKit::macPlayerVolumeAndNotice_data()
{
    // Volume is held to 0..100: 150 becomes 100, −5 becomes 0, and 40 stays.
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("kept");
    QTest::newRow("above") << 150.0 << 100.0;
    QTest::newRow("below") << -5.0 << 0.0;
    QTest::newRow("inside") << 40.0 << 40.0;
}

void TestUiKit::macPlayerVolumeAndNotice()
{
    QFETCH(double, volume);
    QFETCH(double, kept);
    // A non-http address is never handed to the media player.
    MacSecondPlayer player({QStringLiteral("file:///etc/hostname"), volume, true});
    QCOMPARE(player.volume(), kept);
    QVERIFY(!player.player());
    QCOMPARE(player.notice()->text(), QStringLiteral("Supported only on macOS..."));
    QCOMPARE(player.notice()->textFormat(), Qt::PlainText);
    QCOMPARE(player.notice()->font().pixelSize(), 16);
    QCOMPARE(player.notice()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // before is read after the player is made, so the failure message must be added later, from
    // the event loop. Exactly one is added, and it starts with "Failed to load video: ".
    const qsizetype before = snack_bar::history().size();
    QTRY_COMPARE(snack_bar::history().size(), before + 1);
    QVERIFY(snack_bar::history().last().text.startsWith(QStringLiteral("Failed to load video: ")));
}

// QTEST_MAIN makes the application object and runs every test slot of TestUiKit.
QTEST_MAIN(TestUiKit)
#include "test_ui_kit.moc"
