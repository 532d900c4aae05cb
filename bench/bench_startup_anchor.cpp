// The anchor of the start-up figure: one QWidget, shown, grabbed to a PNG at
// the first timer after showing, then quit: what the launcher does with
// QV_SCREENSHOT and a delay of 0, without the launcher.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    const QString path = qEnvironmentVariable("QV_SCREENSHOT");
    QTimer::singleShot(0, &window, [&] { QCoreApplication::exit(window.grab().save(path, "PNG") ? 0 : 1); });
    return app.exec();
}
