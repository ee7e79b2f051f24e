// Renders the stock dialogs the reader opens (the OPML file dialogs and the
// "Czyszczenie kanału" question) to PNG files in the folder given as the only
// argument, with the translations the programs load at start.
#include "integration/polish_language.h"
#include "reader/prompter.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

// Grabs the modal dialog that `open` shows, saves it and closes it.
bool shoot(const QString& path, const std::function<void()>& open) {
    bool ok = false;
    QTimer::singleShot(500, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!dialog && top->isVisible() && top->inherits("QDialog"))
                dialog = top;
        }
        if (dialog) {
            ok = dialog->grab().save(path);
            dialog->close();
        }
    });
    open();
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: polish_dialogs_screenshots OUTPUT_DIR\n");
        return 2;
    }
    newsvane::install_polish_translations();
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    QDir().mkpath(out.path());
    // The file dialogs open in the current folder: the home folder shows best.
    QDir::setCurrent(QDir::homePath());
    newsvane::Prompter prompter;
    const QString filter = QStringLiteral("OPML (*.opml *.xml);;Wszystkie pliki (*)");
    bool ok = shoot(out.filePath(QStringLiteral("opml-import-dialog.png")), [&] {
        prompter.ask_open_file(nullptr, QStringLiteral("Importuj kanały z pliku OPML"), filter);
    });
    ok = shoot(out.filePath(QStringLiteral("opml-export-dialog.png")),
               [&] {
                   prompter.ask_save_file(nullptr, QStringLiteral("Eksportuj kanały do pliku OPML"),
                                          filter);
               }) &&
         ok;
    ok = shoot(out.filePath(QStringLiteral("czyszczenie-kanalu.png")),
               [&] {
                   prompter.ask_yes_no(nullptr, QStringLiteral("Czyszczenie kanału"),
                                       QStringLiteral("Czy na pewno chcesz wyczyścić kanał?"));
               }) &&
         ok;
    return ok ? 0 : 1;
}
