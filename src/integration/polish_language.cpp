/*
 * Makes the interface Polish: the default locale, Qt's Polish catalogs and Polish noun forms for
 * counts.
 */
#include "integration/polish_language.h"

#include "integration/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace newsvane {

int install_polish_translations() {
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QLocale::setDefault(polish);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int installed = 0;
    for (const char* catalog : {"qtbase", "qtwebengine"}) {
        // Owned by the application, so the texts stay for the program's whole run.
        auto* translator = new QTranslator(QCoreApplication::instance());
        // The file sought is the catalog name, "_" and the locale's language; a catalog that fails
        // to load or install is logged, deleted and not counted.
        if (translator->load(polish, QString::fromLatin1(catalog), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            ++installed;
            continue;
        }
        qCWarning(lcIntegration) << "no Polish translation" << catalog << "in" << folder;
        delete translator;
    }
    return installed;
}

QString polish_plural(long long count, const QString& one, const QString& few,
                      const QString& many) {
    // Negative counts take the form of their absolute value: -3 gives few.
    const long long n = count < 0 ? -count : count;
    if (n == 1)
        return one;
    const long long last = n % 10;
    const long long last_two = n % 100;
    // 22 gives last 2 and last_two 22, so few; 12 and 112 give last_two 12, so many; 21 gives
    // many.
    if (last >= 2 && last <= 4 && (last_two < 12 || last_two > 14))
        return few;
    return many;
}

QString polish_count(long long count, const QString& one, const QString& few, const QString& many) {
    // The number keeps its sign.
    return QString::number(count) + QLatin1Char(' ') + polish_plural(count, one, few, many);
}

} // namespace newsvane
