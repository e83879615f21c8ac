// numerka_render_icons FOLDER SIZE...: paints the product icon, as the windows
// show it, into FOLDER/numerka-SIZE.png for each SIZE. The build runs it to
// make the PNG icons that are installed beside the SVG. It paints off screen
// and needs no display.

#include "ui/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: numerka_render_icons FOLDER SIZE...\n", stderr);
        return 2;
    }
    const QDir folder(args[0]);
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "numerka_render_icons: cannot create %s\n", qPrintable(args[0]));
        return 1;
    }
    for (const QString& arg : args.mid(1)) {
        bool ok = false;
        const int size = arg.toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "numerka_render_icons: not a size: %s\n", qPrintable(arg));
            return 2;
        }
        // A theme's NxN folder takes only pictures of exactly N x N pixels.
        const QImage image = ProductPixmap(size).toImage();
        if (image.width() != size || image.height() != size) {
            std::fprintf(stderr, "numerka_render_icons: the %d px icon came out %d x %d\n", size,
                         image.width(), image.height());
            return 1;
        }
        const QString path = folder.filePath(QStringLiteral("numerka-%1.png").arg(size));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "numerka_render_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
