// peltorin-datagen <data-dir> <run-dir>: writes the game's run directory.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: peltorin-datagen <data-dir> <run-dir>\n");
        return 2;
    }
    if (!QDir().mkpath(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "peltorin-datagen: cannot create %s\n", argv[2]);
        return 1;
    }
    return 0;
}
