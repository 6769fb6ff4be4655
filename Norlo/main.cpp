// The one executable: application, helper daemon, installer, command line and exporter.
#include <cstring>
#include <iostream>

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "version") == 0)) {
        std::cout << NORLO_VERSION << "\n";
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Norlo");
    QLabel placeholder("Norlo");
    placeholder.resize(1200, 820);
    placeholder.show();
    return QApplication::exec();
}
