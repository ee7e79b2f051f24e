// newsvanedsp: one page in a browser window, started by the reader or the pop-up.
#include "browser/browser_window.h"
#include "integration/polish_language.h"
#include "integration/processes.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Before the first web view: the web engine takes the locale it starts with.
    newsvane::install_polish_translations();
    QApplication::setApplicationName(QStringLiteral("Newsvane - przeglądarka"));
    newsvane::BrowserWindow window(app.arguments().mid(1), newsvane::launch_token());
    // Without a window manager "maximised" means nothing: fill the screen then.
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
