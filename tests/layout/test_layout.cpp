// Every page and every sample dialog in the launcher's own window, at two
// window sizes in three languages, with the sample state's long texts served
// by a backend on 127.0.0.1, checked from the laid-out widgets: no text cut,
// no button, card or scroll bar covered or pushed out of the window, and
// every dialog box told apart from the page behind its edge.
#include "knowledge_base_oijrvm/pages/demo_knowledge_base_page/demo_knowledge_base_page_widget.h"
#include "knowledge_base_oijrvm/quorvin/library_dialogs.h"
#include "knowledge_base_oijrvm/pages/library_routes.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/desktop/desktop_shell.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/environment_values.h"
#include "launcher/app/my_app.h"
#include "launcher/pages/starting_page/activation_code_form.h"
#include "launcher/pages/starting_page/starting_page_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "launcher/app/screenshot/sample_backend.h"
#include "launcher/app/screenshot/sample_dialogs.h"
#include "launcher/app/screenshot/sample_state.h"
#include "qv_commons/auto_size_text.h"
#include "qv_commons/module_loader.h"
#include "qv_theme/quorvin_style.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/fake_backend.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtMath>
#include <QtTest>
#include <functional>

using testsupport::FakeBackend;
using testsupport::FakeReply;

class TestLayout;

namespace {

const QString kSampleState = QStringLiteral(QV_TEST_DATA_DIR "/../../tools/screenshot-state.json");

// One screen: the page it shows, how the state is set before it opens, what
// the operator does once it is open, and the sample dialog over it (if any).
struct Screen
{
    QString name;
    QString route;
    std::function<void(TestLayout &)> prepare;
    std::function<void(TestLayout &)> afterOpen;
    QString dialog;
};

QString className(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

bool inheritsAny(const QWidget *w, const QStringList &names)
{
    for (const QMetaObject *m = w->metaObject(); m; m = m->superClass()) {
        QString name = QString::fromLatin1(m->className());
        if (names.contains(name.mid(name.lastIndexOf(u':') + 1)))
            return true;
    }
    return false;
}

bool isCard(const QWidget *w)
{
    return inheritsAny(w, {QStringLiteral("TapCard"), QStringLiteral("GameCardWidget"),
                           QStringLiteral("VersionCardWidget"), QStringLiteral("UntrackedFolderCardWidget"),
                           QStringLiteral("NewsCard"), QStringLiteral("DeviceSlotCard"),
                           QStringLiteral("KnowledgeCardWidget")});
}

// What the operator presses or scrolls with.
bool isControl(const QWidget *w)
{
    return isCard(w) || inheritsAny(w, {QStringLiteral("QAbstractButton"), QStringLiteral("QVButtonWidget"),
                                        QStringLiteral("QuorvinIconButton"), QStringLiteral("QScrollBar")});
}

QString shownText(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        return button->text();
    if (auto *button = qobject_cast<const QVButtonWidget *>(w))
        return button->text().value_or(QString());
    if (auto *text = qobject_cast<const AutoSizeText *>(w))
        return text->text();
    // A card or a bare button: the first text inside it names it.
    for (const QObject *child : w->findChildren<QObject *>()) {
        auto *inner = qobject_cast<const QWidget *>(child);
        if (!inner || !inner->isVisibleTo(w))
            continue;
        if (auto *label = qobject_cast<const QLabel *>(inner); label && !label->text().isEmpty())
            return label->text();
        if (auto *text = qobject_cast<const AutoSizeText *>(inner); text && !text->text().isEmpty())
            return text->text();
    }
    return {};
}

QString describe(const QWidget *w)
{
    QString text = shownText(w).simplified();
    if (text.size() > 70)
        text = text.left(67) + QStringLiteral("...");
    QString out = className(w);
    if (!w->objectName().isEmpty())
        out += u'#' + w->objectName();
    if (!text.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(text);
    if (isCard(w))
        return out;
    if (qobject_cast<const QScrollBar *>(w)) {
        for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea *>(up))
                return out + QStringLiteral(" of ") + describe(up);
        }
    }
    for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
        if (isCard(up))
            return out + QStringLiteral(" in ") + describe(up);
    }
    return out;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect rectIn(const QWidget *w, const QWidget *ancestor)
{
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

bool overlaps(const QRect &a, const QRect &b)
{
    const QRect both = a & b;
    return both.width() >= 2 && both.height() >= 2;
}

// Inside with one pixel to spare for rounding.
bool fitsIn(const QRect &inner, const QRect &outer)
{
    return outer.adjusted(-1, -1, 1, 1).contains(inner);
}

// The viewport of the scroll area `w` sits in when `w` is that viewport.
QAbstractScrollArea *scrollAreaOfViewport(const QWidget *w)
{
    auto *area = w->parentWidget() ? qobject_cast<QAbstractScrollArea *>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w ? area : nullptr;
}

// Siblings painted over `w` that take its clicks. Left out: hidden or
// zero-sized ones, and those transparent for the mouse, which are drawn-only
// decorations (frames, glows, shimmer) by the way this code base marks them.
QList<QWidget *> siblingsAbove(const QWidget *w, const QWidget *window)
{
    QList<QWidget *> above;
    QWidget *parent = w->parentWidget();
    if (!parent)
        return above;
    bool after = false;
    for (QObject *o : parent->children()) {
        if (o == w) {
            after = true;
            continue;
        }
        auto *s = qobject_cast<QWidget *>(o);
        if (!after || !s || s->isWindow() || !s->isVisibleTo(window) || s->size().isEmpty()
            || s->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        above << s;
    }
    return above;
}

// What keeps `rect` (in the coordinates of `from`) from being seen and pressed
// on its way up from `from` to the window: an ancestor that cuts it or a
// sibling above it. Empty when nothing does.
QStringList blockers(const QWidget *from, QRect rect, const QWidget *window)
{
    QStringList found;
    for (const QWidget *level = from; level && level != window; level = level->parentWidget()) {
        QWidget *parent = level->parentWidget();
        if (!parent)
            break;
        const QRect inParent = rect.translated(level->pos());
        for (QWidget *s : siblingsAbove(level, window)) {
            if (overlaps(inParent, s->geometry()))
                found << QStringLiteral("covered by %1 at %2").arg(describe(s), rectText(rectIn(s, window)));
        }
        if (!fitsIn(inParent, parent->rect())) {
            found << (parent == window ? QStringLiteral("outside the window (%1 of %2x%3)")
                                             .arg(rectText(inParent))
                                             .arg(window->width())
                                             .arg(window->height())
                                       : QStringLiteral("cut by %1 (%2 of its %3x%4)")
                                             .arg(describe(parent), rectText(inParent))
                                             .arg(parent->width())
                                             .arg(parent->height()));
        }
        rect = inParent & parent->rect();
        if (rect.isEmpty())
            break;
    }
    return found;
}

QList<int> positions(const QScrollBar *bar)
{
    QList<int> values;
    if (!bar || bar->maximum() <= bar->minimum())
        return {bar ? bar->value() : 0};
    const int step = qMax(1, (bar->maximum() - bar->minimum()) / 120);
    for (int v = bar->minimum(); v < bar->maximum(); v += step)
        values << v;
    values << bar->maximum();
    return values;
}

// The faults of one control: what cuts or covers it inside its scroll
// content, and whether some scroll position shows it whole and free.
QStringList controlFaults(QWidget *control, const QWidget *window)
{
    QWidget *viewport = nullptr;
    QAbstractScrollArea *area = nullptr;
    for (QWidget *up = control->parentWidget(); up && up != window; up = up->parentWidget()) {
        if ((area = scrollAreaOfViewport(up))) {
            viewport = up;
            break;
        }
    }
    if (!viewport)
        return blockers(control, control->rect(), window);

    // Inside the scrolled content things move together: scrolling helps nothing.
    QStringList inner;
    QWidget *content = control;
    while (content->parentWidget() != viewport)
        content = content->parentWidget();
    QRect rect = control->rect();
    for (const QWidget *level = control; level != content; level = level->parentWidget()) {
        QWidget *parent = level->parentWidget();
        const QRect inParent = rect.translated(level->pos());
        for (QWidget *s : siblingsAbove(level, window)) {
            if (overlaps(inParent, s->geometry()))
                inner << QStringLiteral("covered by %1").arg(describe(s));
        }
        if (!fitsIn(inParent, parent->rect()))
            inner << QStringLiteral("cut by %1 (%2 of its %3x%4)")
                         .arg(describe(parent), rectText(inParent))
                         .arg(parent->width())
                         .arg(parent->height());
        rect = inParent;
    }
    if (!inner.isEmpty())
        return inner;

    // Then the viewport: try every scroll position for one that shows the
    // control whole with nothing over it.
    const QRect atNow = rectIn(control, viewport);
    const QScrollBar *h = area->horizontalScrollBar();
    const QScrollBar *v = area->verticalScrollBar();
    QStringList best;
    for (int x : positions(h)) {
        for (int y : positions(v)) {
            const QRect shifted = atNow.translated(h->value() - x, v->value() - y);
            QStringList faults;
            const bool tooLarge = shifted.width() > viewport->width() || shifted.height() > viewport->height();
            if (!tooLarge && !fitsIn(shifted, viewport->rect()))
                continue; // not scrolled into view here
            faults = blockers(viewport, shifted & viewport->rect(), window);
            if (faults.isEmpty())
                return {};
            if (best.isEmpty() || faults.size() < best.size())
                best = faults;
        }
    }
    if (best.isEmpty())
        return {QStringLiteral("never scrolled into view in %1").arg(describe(area))};
    for (QString &fault : best)
        fault += QStringLiteral(" at every scroll position");
    return best;
}

// The part of `w` (in its own coordinates) that its ancestors let show, up to
// the window or to the content of a scroll area (scrolling reveals the rest).
QRect visiblePart(const QWidget *w, const QWidget *window)
{
    QRect visible = w->rect();
    QPoint offset;
    for (const QWidget *level = w; level && level != window; level = level->parentWidget()) {
        QWidget *parent = level->parentWidget();
        if (!parent || scrollAreaOfViewport(parent))
            break;
        offset += level->pos();
        visible &= parent->rect().translated(-offset);
    }
    return visible;
}

// The box a label's text takes inside the label, as QLabel lays it out.
QRect textBox(const QLabel *label, const QRect &contents)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QSize needed;
    if (auto *lines = qobject_cast<const QVLinesLabel *>(label)) {
        int widest = 0;
        const QStringList shown = lines->displayedLines();
        for (const QString &line : shown)
            widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
        needed = QSize(widest, int(shown.size()) * label->fontMetrics().lineSpacing());
    } else if (auto *elided = qobject_cast<const QVTextLabel *>(label)) {
        needed = QSize(label->fontMetrics().horizontalAdvance(elided->displayedText()),
                       qMin(label->fontMetrics().height(), contents.height()));
    } else if (!rich && !label->wordWrap()) {
        needed = label->fontMetrics().size(0, text);
    } else {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        QTextOption option(label->alignment());
        option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        doc.setDefaultTextOption(option);
        if (rich)
            doc.setHtml(text);
        else
            doc.setPlainText(text);
        if (label->wordWrap())
            doc.setTextWidth(contents.width());
        needed = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
        if (label->wordWrap())
            needed.setHeight(qMax(needed.height(), label->heightForWidth(label->width())
                                                       - (label->height() - contents.height())));
    }
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, contents);
}

QStringList textFaults(const QWidget *root, const QWidget *window)
{
    QStringList faults;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->size().isEmpty())
            continue;
        QRect text;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
                continue;
            const int m = label->margin();
            text = textBox(label, label->contentsRect().adjusted(m, m, -m, -m));
        } else if (auto *fitted = qobject_cast<AutoSizeText *>(w)) {
            // Shrinks, wraps or elides inside its own box: only its ancestors can cut it.
            if (fitted->text().trimmed().isEmpty())
                continue;
            text = fitted->rect();
        } else {
            continue;
        }
        const QRect visible = visiblePart(w, window);
        // Glyphs sit inside the line's height with room to spare: a line box
        // a little lower than the font's height cuts nothing.
        const int slack = qMax(2, w->fontMetrics().height() / 4);
        // Of a text wrapped to several lines the last line's descenders are
        // ink: the slack below is for one line's air, not a line's bottom.
        auto *wrapped = qobject_cast<QLabel *>(w);
        const bool lines = wrapped && wrapped->wordWrap() && text.height() > w->fontMetrics().lineSpacing() * 3 / 2;
        if (visible.adjusted(-1, -slack, 1, lines ? 1 : slack).contains(text))
            continue;
        const QRect box = w->rect();
        faults << QStringLiteral("%1: text cut, it needs %2x%3 and shows in %4 of its box %5x%6%7")
                      .arg(describe(w))
                      .arg(text.width())
                      .arg(text.height())
                      .arg(rectText(visible))
                      .arg(box.width())
                      .arg(box.height())
                      .arg(fitsIn(text, box) ? QStringLiteral(" (its ancestors cut it)") : QString());
    }
    return faults;
}

QStringList controlsFaults(const QWidget *root, const QWidget *window)
{
    QStringList faults;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    if (root != window)
        all.prepend(const_cast<QWidget *>(root));
    for (QWidget *w : all) {
        if (!isControl(w) || !w->isVisibleTo(window) || w->size().isEmpty())
            continue;
        // A control that only fills another (a button's painted face) is that control.
        bool sameAsOuter = false;
        for (const QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget()) {
            if (isControl(up)) {
                sameAsOuter = rectIn(w, window) == rectIn(up, window);
                break;
            }
        }
        if (sameAsOuter)
            continue;
        for (const QString &fault : controlFaults(w, window))
            faults << QStringLiteral("%1 at %2: %3").arg(describe(w), rectText(rectIn(w, window)), fault);
    }
    return faults;
}

int colourDistance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// Along the middle of each edge (corners may be round) the box's outer
// pixels, or a line drawn just outside it, against the page's a few pixels
// out: most must differ.
QString edgeFault(const QImage &shot, const QRect &box)
{
    int points = 0;
    int differing = 0;
    auto probe = [&](QPoint edge, QPoint outward) {
        const QPoint outside = edge + outward * 5;
        if (!shot.rect().contains(outside))
            return;
        ++points;
        for (int depth = -2; depth < 3; ++depth) {
            const QPoint inside = edge - outward * depth;
            if (colourDistance(shot.pixel(inside), shot.pixel(outside)) >= 30) {
                ++differing;
                return;
            }
        }
    };
    for (int i = 0; i <= 20; ++i) {
        const int x = box.left() + box.width() * (15 + i * 70 / 20) / 100;
        const int y = box.top() + box.height() * (15 + i * 70 / 20) / 100;
        probe(QPoint(x, box.top()), QPoint(0, -1));
        probe(QPoint(x, box.bottom()), QPoint(0, 1));
        probe(QPoint(box.left(), y), QPoint(-1, 0));
        probe(QPoint(box.right(), y), QPoint(1, 0));
    }
    if (points == 0 || differing * 10 >= points * 9)
        return {};
    return QStringLiteral("the box at %1 cannot be told from the page behind its edge: %2 of %3 edge points differ")
        .arg(rectText(box))
        .arg(differing)
        .arg(points);
}

QJsonObject readSample()
{
    QFile file(kSampleState);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
public:
    FakeBackend backend;
    QHash<QString, QByteArray> answers;
    QVAppState *state = QVAppState::instance();
    QJsonObject sample = readSample();
    QTemporaryDir noModules;
    std::unique_ptr<MyApp> window;
    QList<Screen> screens;
    // Samples that fill the page they are shown on instead of opening a dialog.
    const QSet<QString> pageSamples{QStringLiteral("VersionsPageSample"), QStringLiteral("GamesPageSample")};

    // Each screen starts from these; one may change an answer for itself.
    void serveSampleAnswers()
    {
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            backend.setReply(it.key(), FakeReply::text(it.value(), 200, "application/json"));
    }

    void serveDevices(const QJsonArray &devices)
    {
        backend.setReply(QStringLiteral("/functions/v1/get_launcher_device_v1"), FakeReply::json(devices));
    }

    // A PC paired with no zone yet: the starting page stays.
    void unpaired(const QJsonArray &devices)
    {
        state->setDevice(DeviceStruct());
        state->setGameZoneCode(QString());
        state->setPinCode(QString());
        state->devices.clear();
        state->gameServer = GameServerStruct();
        serveDevices(devices);
    }

    // The layout settles: the backend has been quiet for a while, no page
    // loads, and the posted layout requests have run.
    void settle()
    {
        int seen = -1;
        QElapsedTimer quiet;
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < 3000) {
            QTest::qWait(20);
            if (backend.requestCount() != seen) {
                seen = backend.requestCount();
                quiet.restart();
                continue;
            }
            // A page that loads nothing leaves the flag as the reset set it.
            if (quiet.elapsed() >= 150 && (!state->isDataLoading || quiet.elapsed() >= 400))
                break;
        }
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void closeDialogs()
    {
        for (DialogHost *host : DialogHost::openHosts(window.get()))
            host->closeDialog();
        // The knowledge base shows its dialogs in a layer of its own.
        for (QWidget *content : knowledge_base_oijrvm::openLibraryDialogs(window.get()))
            knowledge_base_oijrvm::closeLibraryDialogOf(content);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!sample.isEmpty(), qPrintable(kSampleState));
        QVERIFY(backend.start());
        auto &env = QVDevEnvironmentValues::instance();
        env.serviceAPIUrl = backend.baseUrl();
        env.serviceAPIKey = QStringLiteral("anon");
        env.serviceFunctionsSecret = QStringLiteral("secret");
        env.appBrandTitle = QStringLiteral("HOLVANE");
        env.serverName = QStringLiteral("venue-pc-07");
        env.techsupportBotEnWA = QStringLiteral("https://wa.me/10000000000");
        env.vKGroup = QStringLiteral("https://vk.com/holvane");
        // No web module: web views and the starting page's video stay out, as
        // they do when the module cannot load; they are fixed-size boxes.
        qv::setModuleFolder(noModules.path());
        setPlatformAlertResponder([](PlatformAlertKind, const QString &, const QString &) {
            return PlatformAlertAnswer::Ok;
        });

        // The screenshot program's own answers, from the sample state.
        state->reset();
        QString error;
        QVERIFY2(applySampleState(kSampleState, &error), qPrintable(error));
        answers = sampleBackendAnswers();
        serveSampleAnswers();
        QVLibraryValues::instance().backendUrl = backend.baseUrl();
        QVLibraryValues::instance().partnerWebAddress = QStringLiteral("https://partners.example");

        // The devices page starts the headset server: on a port of its own,
        // not the venue default another test may hold.
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            DeviceAgentSettings headsets;
            headsets.token = QStringLiteral("layout-token");
            headsets.packageName = QStringLiteral("com.example.vrgame");
            headsets.port = probe.serverPort();
            QVERIFY(headsets.save());
        }

        QVLocalizations::initialize();
        initializeWindow();
        QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
        QApplication::setFont(QuorvinTheme::of().bodyMedium().font());
        QApplication::setStyle(new QuorvinStyle);

        initializeRoutes(); // the knowledge base's route names, read by the table below
        const QJsonArray devices = sample.value(QStringLiteral("devices")).toArray();
        QVERIFY(devices.size() >= 2);
        screens = {
            {QStringLiteral("starting page, code form"), QStringLiteral("StartingPage"),
             [](TestLayout &t) { t.unpaired({}); }, {}, {}},
            {QStringLiteral("starting page, zone cards"), QStringLiteral("StartingPage"),
             [devices](TestLayout &t) { t.unpaired(devices); }, {}, {}},
            {QStringLiteral("starting page, game server"), QStringLiteral("StartingPage"),
             [](TestLayout &t) { t.unpaired({}); },
             [](TestLayout &t) {
                 auto *page = t.window->findChild<StartingPageWidget *>();
                 QVERIFY(page);
                 page->codeForm()->field()->setText(QStringLiteral("1234"));
                 page->pressActivate();
                 t.settle();
                 QVERIFY2(page->gameServerTitle()->isVisibleTo(t.window.get()), "the PIN showed no game server");
             },
             {}},
            // An unattended PC started during an outage: the kept PIN waits
            // under "Loading.." with the reason on a line of its own.
            {QStringLiteral("starting page, PIN kept during an outage"), QStringLiteral("StartingPage"),
             [](TestLayout &t) {
                 t.unpaired({});
                 t.state->setPinCode(QStringLiteral("4821"));
                 // (The zone records read empty: a failed read adds its
                 // passing error bar, which is not this screen's matter.)
                 t.backend.setReply(QStringLiteral("/functions/v1/check_pin_code_v1"),
                                    FakeReply::error(503, QStringLiteral("Service Unavailable")));
             },
             [](TestLayout &t) {
                 auto *page = t.window->findChild<StartingPageWidget *>();
                 QVERIFY(page);
                 QCOMPARE(page->centreState(), QStringLiteral("loading"));
                 QVERIFY2(page->waitingLine()->isVisibleTo(t.window.get()), "no line says why the PIN waits");
             },
             {}},
            {QStringLiteral("versions page"), QStringLiteral("VersionsPage"), {}, {}, {}},
            {QStringLiteral("games page"), QStringLiteral("GamesPage"), {}, {}, {}},
            {QStringLiteral("news page"), QStringLiteral("NewsPage"), {}, {}, {}},
            {QStringLiteral("settings page"), QStringLiteral("SettingsPage"), {}, {}, {}},
            {QStringLiteral("support page"), QStringLiteral("SupportPage"), {}, {}, {}},
            {QStringLiteral("wiki page"), QStringLiteral("WikiPage"), {}, {}, {}},
            {QStringLiteral("devices page"), QStringLiteral("DevicesPage"), {}, {}, {}},
            {QStringLiteral("knowledge base"), DemoKnowledgeBasePageWidget::routeName, {}, {}, {}},
        };
        // Each sample dialog over the page that opens it.
        const QMap<QString, QString> pageOf = {
            {QStringLiteral("SystemID"), QStringLiteral("StartingPage")},
            {QStringLiteral("KBErrorDialog"), DemoKnowledgeBasePageWidget::routeName},
            {QStringLiteral("ChangeLogDialog"), QStringLiteral("VersionsPage")},
            {QStringLiteral("GetUpdatesDialog"), QStringLiteral("VersionsPage")},
            {QStringLiteral("VersionsPageSample"), QStringLiteral("VersionsPage")},
            {QStringLiteral("UpdateSoftwareDialog"), QStringLiteral("VersionsPage")},
            {QStringLiteral("GameInfoDialog"), QStringLiteral("GamesPage")},
            {QStringLiteral("LaunchDialog"), QStringLiteral("GamesPage")},
            {QStringLiteral("GamesPageSample"), QStringLiteral("GamesPage")},
            {QStringLiteral("NewsWidgetView"), QStringLiteral("NewsPage")},
        };
        for (const QString &dialog : sampleDialogs().keys()) {
            const QString route = pageOf.value(dialog, QStringLiteral("SettingsPage"));
            Screen screen{dialog, route, {}, {}, dialog};
            if (route == QLatin1String("StartingPage"))
                screen.prepare = [](TestLayout &t) { t.unpaired({}); };
            screens << screen;
        }
    }

    void cleanupTestCase()
    {
        closeDialogs();
        window.reset();
        setPlatformAlertResponder({});
    }

    void screen_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // CTest runs one language and window size per process, side by side
        // (LAYOUT_LANGUAGES, LAYOUT_SIZES).
        QStringList languages{QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("zh_Hans")};
        if (const QString only = qEnvironmentVariable("LAYOUT_LANGUAGES"); !only.isEmpty())
            languages = only.split(u',');
        QList<QSize> sizes{QSize(1024, 800), QSize(1920, 1080)};
        if (const QString only = qEnvironmentVariable("LAYOUT_SIZES"); !only.isEmpty()) {
            sizes.clear();
            for (const QString &size : only.split(u','))
                sizes.append(QSize(size.section(u'x', 0, 0).toInt(), size.section(u'x', 1, 1).toInt()));
        }
        for (const QString &language : std::as_const(languages)) {
            for (const QSize size : std::as_const(sizes)) {
                for (int i = 0; i < screens.size(); ++i)
                    QTest::addRow("%s %s %dx%d", qPrintable(screens.at(i).name), qPrintable(language), size.width(),
                                  size.height())
                        << i << language << size;
            }
        }
    }

    void screen()
    {
        QFETCH(int, index);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const Screen &s = screens.at(index);

        // The sample state afresh, as a screenshot run starts from it.
        closeDialogs();
        backend.clearRequests();
        state->reset();
        state->initializePersistedState(PreferencesStore::instance());
        QString error;
        QVERIFY2(applySampleState(kSampleState, &error), qPrintable(error));
        state->setIsVersionsWalkthroughCompleted(true); // no tour shade over the pages
        serveSampleAnswers();
        if (QVLanguageController::instance()->languageCode() != language)
            QVLanguageController::instance()->setLocale(language);
        if (!window) {
            window = std::make_unique<MyApp>();
            window->setQuitOnClose(false);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }
        window->resize(size);
        if (s.prepare)
            s.prepare(*this);
        QVERIFY(window->router()->goNamed(s.route));
        settle();
        QVERIFY2(window->router()->currentPage(), qPrintable(s.route));
        if (s.afterOpen)
            s.afterOpen(*this);
        if (QTest::currentTestFailed())
            return;

        QWidget *root = window.get();
        QRect box; // the dialog's box in the window, when one opened
        if (!s.dialog.isEmpty()) {
            const QList<DialogHost *> before = DialogHost::openHosts(window.get());
            const QList<QWidget *> libraryBefore = knowledge_base_oijrvm::openLibraryDialogs(window.get());
            sampleDialogs().value(s.dialog)(window->pageHost());
            settle();
            const QList<DialogHost *> after = DialogHost::openHosts(window.get());
            const QList<QWidget *> libraryAfter = knowledge_base_oijrvm::openLibraryDialogs(window.get());
            if (!after.isEmpty() && !before.contains(after.last())) {
                DialogHost *host = after.last();
                root = host->content();
                box = host->boxGeometry().translated(host->pos());
            } else if (!libraryAfter.isEmpty() && !libraryBefore.contains(libraryAfter.last())) {
                root = libraryAfter.last();
                box = rectIn(root, window.get());
            } else if (!pageSamples.contains(s.dialog)) {
                // Checking the page instead would pass a dialog that never showed.
                QFAIL(qPrintable(s.dialog + QStringLiteral(" opened no dialog over ") + s.route));
            }
        }

        QStringList faults = textFaults(root, window.get());
        faults << controlsFaults(root, window.get());
        // What the screenshot program shows too: every call answered, no error bar.
        for (const testsupport::RecordedRequest &request : backend.requests())
            if (!answers.contains(request.path))
                faults << QStringLiteral("the samples have no answer for ") + request.path;
        for (QWidget *bar : window->findChildren<QWidget *>(QStringLiteral("snackBarHost")))
            if (bar->isVisibleTo(window.get()))
                faults << QStringLiteral("an error bar shows: ") + shownText(bar);
        // A sample shown over the whole window has no edge to tell apart.
        if (!box.isEmpty() && box.size() != window->size()) {
            const QString edge = edgeFault(window->grab().toImage(), box);
            if (!edge.isEmpty())
                faults << describe(root) + QStringLiteral(": ") + edge;
        }
        closeDialogs();
        if (!faults.isEmpty()) {
            const QString where = QStringLiteral("%1 [%2 %3x%4]").arg(s.name, language).arg(size.width()).arg(size.height());
            QFAIL(qPrintable(where + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "))));
        }
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
