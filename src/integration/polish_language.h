#pragma once

#include <QString>

// The interface speaks Polish whatever the environment's language is: Qt's
// own texts (stock dialogs, buttons, the web pages' context menu) come from
// Qt's Polish translations, and counts take their Polish noun forms.
namespace newsvane {

// Sets Polish as the default locale and installs Qt's and Qt WebEngine's
// Polish translations (qtbase_pl.qm, qtwebengine_pl.qm from Qt's
// translations folder) into the running application. Called right after the
// application object is made, before any web view exists, so the web engine
// starts with the Polish locale. Returns how many catalogs were installed.
int install_polish_translations();

// The noun form that goes with the count: `one` for 1 ("1 adres"), `few` for
// counts ending in 2 to 4 except 12 to 14 ("3 adresy", "22 adresy"), `many`
// for the rest ("5 adresów", "12 adresów", "0 adresów").
QString polish_plural(long long count, const QString& one, const QString& few, const QString& many);

// The count and its noun: "1 adres", "2 adresy", "5 adresów".
QString polish_count(long long count, const QString& one, const QString& few, const QString& many);

} // namespace newsvane
