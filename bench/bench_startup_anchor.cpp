// The anchor of the start-up figure: one QWidget, shown, grabbed to a PNG at
// the first timer after showing, then quit: what the screenshot program does
// with a delay of 0, without the launcher. Takes the same arguments and reads
// only --out.
#include <QApplication>
#include <QStringList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--out"));
    const QString path = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    QTimer::singleShot(0, &window, [&] { QCoreApplication::exit(window.grab().save(path, "PNG") ? 0 : 1); });
    return app.exec();
}
