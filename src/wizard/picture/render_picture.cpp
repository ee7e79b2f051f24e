// Build tool: renders an SVG picture into a JPEG file of the installation.
// Usage: render_picture SOURCE.svg TARGET.jpg
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Exit codes: 2 for wrong arguments, 1 when the SVG cannot be read or the JPEG not saved, 0 on
// success.
int main(int argc, char** argv) {
    // The offscreen platform is set before QGuiApplication is created, so the tool runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_picture SOURCE.svg TARGET.jpg\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QImage image(renderer.defaultSize(), QImage::Format_RGB32);
    // RGB32 has no alpha and starts uninitialized, so the white fill serves as the background.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    const QString target = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(QFileInfo(target).absolutePath());
    return image.save(target, "JPG", 92) ? 0 : 1;
}
