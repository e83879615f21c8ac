// The floor for start-up time and memory: the smallest Qt 6 Widgets window
// of the same kind (a line edit and a few buttons).
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Floor");
    auto* row = new QHBoxLayout(&window);
    row->addWidget(new QLineEdit("0"));
    row->addWidget(new QPushButton("="));
    row->addWidget(new QLineEdit);
    row->addWidget(new QPushButton("C"));
    window.show();
    return app.exec();
}
