// Program start. The main window comes with its own module.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Dovrani");
    window.resize(411, 403);
    window.show();
    return app.exec();
}
