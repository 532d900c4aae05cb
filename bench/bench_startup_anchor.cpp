// The anchor of the start-up figure: one QWidget of the launcher's size,
// shown, linking nothing but Qt Widgets. The benchmark kills it once its
// window is mapped.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
