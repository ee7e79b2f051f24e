// Draws one page with both renderers the reader has, the web engine and the
// text browser, and saves each to a PNG file, to compare them side by side:
// renderer_screenshots PAGE OUTPUT_PREFIX [WIDTH HEIGHT]
// PAGE is an HTML file, or an XML display document together with the
// stylesheet as a fifth argument, rendered first as the reader renders it.
#include "integration/page_view.h"
#include "reader/display_document.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QWebEngineView>

#include <cstdio>

namespace {

QString html_page(const QStringList& args) {
    if (args.size() < 6)
        return QFileInfo(args.at(1)).absoluteFilePath();
    const QString html = newsvane::render_display_document(args.at(1), args.at(5));
    const QString path = QDir::temp().filePath(QStringLiteral("renderer_screenshots.html"));
    QFile file(path);
    if (html.isEmpty() || !file.open(QIODevice::WriteOnly))
        return {};
    file.write(html.toUtf8());
    return path;
}

bool save(QWidget* widget, const QString& path) {
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "renderer_screenshots PAGE OUTPUT_PREFIX [WIDTH HEIGHT [XSL]]\n");
        return 2;
    }
    const QSize size(args.size() > 3 ? args.at(3).toInt() : 760,
                     args.size() > 4 ? args.at(4).toInt() : 500);
    const QString page = html_page(args);
    if (page.isEmpty())
        return 1;
    const QUrl url = QUrl::fromLocalFile(page);

    QWebEngineView web;
    web.resize(size);
    web.show();
    QSignalSpy loaded(&web, &QWebEngineView::loadFinished);
    web.load(url);
    loaded.wait(15000);
    QSignalSpy painted(&web, &QWebEngineView::loadProgress);
    painted.wait(1500); // lets the first frame reach the screen

    newsvane::PageView text;
    text.resize(size);
    text.show();
    text.load(url);
    QApplication::processEvents();

    const bool ok = save(&web, args.at(2) + QStringLiteral("-webengine.png")) &&
                    save(&text, args.at(2) + QStringLiteral("-textbrowser.png"));
    return ok ? 0 : 1;
}
