// Every dialog box stands out from the page behind it: the sample dialogs are
// opened over a page of the dialogs' own dark colours and the window is
// grabbed along each side of the box.
#include "launcher/app_state.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/app/screenshot/sample_dialogs.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/widget_host.h"

#include <QImage>
#include <QtTest>

namespace {

int contrast(const QColor &a, const QColor &b)
{
    return std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())});
}

// Plainly visible on a dark page; a box of 0x1C1C1C on 0x1D2428 (12 apart) is not.
constexpr int kVisible = 16;

// A page of one colour, as a settings or versions page looks around a dialog.
class PlainPage : public QWidget
{
public:
    explicit PlainPage(const QColor &colour)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
    }
};

} // namespace

class TestDialogBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
        QVLocalizations::initialize();
    }

    void boxEdgeStandsOutFromThePage_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QColor>("page");
        const auto theme = QuorvinTheme::of();
        // The news viewer fills a 1024x800 window; beside it there is no page.
        const QStringList dialogs = {"SystemID",     "ChangeLogDialog", "GetUpdatesDialog",
                                     "LaunchDialog", "InformationDialogue", "TitlesDialog",
                                     "NewsWidgetView", "UpdateSoftwareDialog"};
        for (const QString &name : dialogs) {
            for (const QColor &page : {theme.eerieBlack, theme.primaryBackground}) {
                for (const QSize size : {QSize(1024, 800), QSize(1920, 1080)}) {
                    if (name == QLatin1String("NewsWidgetView") && size.width() == 1024)
                        continue;
                    QTest::addRow("%s %dx%d on %s", qPrintable(name), size.width(), size.height(),
                                  qPrintable(page.name()))
                        << name << size << page;
                }
            }
        }
    }
    void boxEdgeStandsOutFromThePage()
    {
        QFETCH(QString, dialog);
        QFETCH(QSize, window);
        QFETCH(QColor, page);
        QVERIFY(sampleDialogs().contains(dialog));
        testsupport::WidgetHost host(window.width(), window.height());
        QWidget *pageWidget = host.show(new PlainPage(page));
        sampleDialogs().value(dialog)(pageWidget);
        const QList<DialogHost *> hosts = DialogHost::openHosts(&host.window);
        QCOMPARE(hosts.size(), 1);
        const QRect box = hosts.first()->boxGeometry();
        QVERIFY(!box.contains(host.window.rect()));

        const QImage image = host.window.grab().toImage();
        QCOMPARE(image.size(), window);
        struct Side
        {
            const char *name;
            QPoint onEdge; // the box's outermost pixel in the middle of the side
            QPoint outward;
        };
        const QPoint c = box.center();
        const QList<Side> sides = {{"left", {box.left(), c.y()}, {-1, 0}},
                                   {"right", {box.right(), c.y()}, {1, 0}},
                                   {"top", {c.x(), box.top()}, {0, -1}},
                                   {"bottom", {c.x(), box.bottom()}, {0, 1}}};
        int checked = 0;
        for (const Side &side : sides) {
            const QPoint around = side.onEdge + side.outward * 6;
            if (!image.rect().contains(around))
                continue; // the box meets the window's edge there
            ++checked;
            const QColor behind = image.pixelColor(around);
            int best = 0;
            for (int step : {0, 1})
                best = std::max(best, contrast(image.pixelColor(side.onEdge + side.outward * step), behind));
            QVERIFY2(best >= kVisible, qPrintable(QStringLiteral("%1 side: the edge differs from the page by %2 only")
                                                      .arg(QLatin1String(side.name))
                                                      .arg(best)));
        }
        QVERIFY(checked >= 2);
        hosts.first()->closeDialog();
        QTRY_VERIFY(DialogHost::openHosts(&host.window).isEmpty());
    }
};

QTEST_MAIN(TestDialogBox)
#include "test_dialog_box.moc"
