// Renders the four tabs of the settings dialog and the new-version dialog to
// PNG files in the folder given as the only argument, in a throwaway
// installation folder with the delivered database.
#include "integration/settings_file.h"
#include "settings/new_version_dialog.h"
#include "settings/settings_dialog.h"
#include "storage/connections.h"
#include "storage/keyword_hunter.h"
#include "storage/query_module.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Shows the widget and waits 200 ms so it is laid out and painted before the grab. A failed save
// is printed as FAILED and returned as false, and the run goes on.
bool save(QWidget& widget, const QString& path) {
    widget.show();
    QTest::qWait(200);
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

// Returns 2 on a wrong argument count, 1 if any image failed to save and 0 when all were written.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // QTemporaryDir removes its folder when main returns. The three variables set below point the
    // program's home, configuration and data folders into it, so the settings and the database are
    // written only there.
    QTemporaryDir home;
    qputenv("NEWSVANE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    newsvane::write_setting(QStringLiteral("ustawienia"), QStringLiteral("defemail"),
                            QStringLiteral("jan.kowalski@example.org"));

    // The connections open under the temporary home set above, so the keywords stored for id 1 go
    // into that database.
    newsvane::Connections data;
    newsvane::QueryModule db(data);
    newsvane::save_keywords(db, 1, QStringLiteral("Linux\r\ngiełda\r\nprognoza pogody"));

    bool ok = true;
    newsvane::SettingsDialog dialog(db);
    dialog.load();
    const char* names[] = {"settings-podstawowe", "settings-powiadomienia", "settings-polaczenie",
                           "settings-lowca"};
    for (int tab = 0; tab < 4; ++tab) {
        dialog.tabs()->setCurrentIndex(tab);
        // save is called before the && so every tab is written even after an earlier failure; ok
        // only gathers whether any save failed.
        ok = save(dialog, out.filePath(QLatin1String(names[tab]) + QStringLiteral(".png"))) && ok;
    }
    dialog.hide();

    newsvane::NewVersionDialog version(QStringLiteral("1.0.0.1"),
                                       QStringLiteral("http://127.0.0.1/reklamarss/ver/"
                                                      "nowawersja/newsvane_inst.exe"));
    ok = save(version, out.filePath(QStringLiteral("new-version.png"))) && ok;
    return ok ? 0 : 1;
}
