// Build tool: renders the SVG icon sources into the .ico files the programs
// load from img/icons/. Usage: render_icons SOURCE_DIR TARGET_DIR
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// Returns false when the SVG cannot be read or the icon cannot be saved; otherwise draws the whole
// SVG into a 32 by 32 image, scaled to that size, and writes it in ICO format.
bool render(const QString& svg, const QString& ico) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return false;
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // The painter is ended before saving, so all drawing has reached the image.
    painter.end();
    QDir().mkpath(QFileInfo(ico).absolutePath());
    return image.save(ico, "ICO");
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icons SOURCE_DIR TARGET_DIR\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir target(QString::fromLocal8Bit(argv[2]));
    QDirIterator it(source.path(), {QStringLiteral("*.svg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int failures = 0;
    while (it.hasNext()) {
        const QString svg = it.next();
        QString relative = source.relativeFilePath(svg);
        // Swaps the four-character ".svg" ending, e.g. "menu/open.svg" becomes "menu/open.ico"
        // under TARGET_DIR, keeping the subfolder.
        relative.replace(relative.size() - 4, 4, QStringLiteral(".ico"));
        if (!render(svg, target.filePath(relative))) {
            std::fprintf(stderr, "cannot render %s\n", qPrintable(svg));
            ++failures;
        }
    }
    // A failed icon does not stop the others; any failure gives exit code 1.
    return failures == 0 ? 0 : 1;
}
