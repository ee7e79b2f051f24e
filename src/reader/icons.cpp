/*
 * Loads the reader's icons from numbered .ico files under img/icons/ beside the program.
 * laduj_ikony reads the logo, then fills each named list through load_list and load_image_list,
 * which probe 0.ico up to the last index. icon_at is the bounds-checked lookup the item grid uses
 * for its bookmark and read columns.
 */
#include "reader/icons.h"

#include "integration/folders.h"
#include "integration/log.h"

#include <QDir>
#include <QPixmap>

namespace newsvane {

namespace {

QIcon read_icon(const QString& path) {
    QPixmap pixmap;
    // The pixmap load only checks that the file is readable; the returned icon is built from the
    // path.
    if (!pixmap.load(path)) {
        qCDebug(lcReader) << "icon not readable:" << path;
        return {};
    }
    return QIcon(path);
}

ImageList load_list(const char* name, int last) {
    return load_image_list(program_file(QStringLiteral("img/icons/") + QLatin1String(name)), last);
}

} // namespace

ImageList load_image_list(const QString& folder, int last) {
    ImageList list;
    const QDir dir(folder);
    // last is inclusive: a last of 5 probes six files, 0.ico to 5.ico.
    for (int n = 0; n <= last; ++n) {
        const QIcon icon = read_icon(dir.filePath(QString::number(n) + QStringLiteral(".ico")));
        if (!icon.isNull())
            list.append(icon);
    }
    return list;
}

IconLists laduj_ikony() {
    IconLists icons;
    icons.logo = read_icon(program_file(QStringLiteral("img/icons/logo_aplikacji/logo.ico")));
    icons.zakladki = load_list("zakladki", 5);
    icons.tree = load_list("tree", 8);
    icons.popuptree = load_list("popuptree", 5);
    icons.imagetrayok = load_list("imagetrayok", 4);
    icons.menugrid = load_list("menugrid", 10);
    icons.przeczytane = load_list("przeczytane", 1);
    icons.global_menu = load_list("global_menu", 6);
    icons.navigator = load_list("navigator", 1);
    return icons;
}

QIcon icon_at(const ImageList& list, int index) {
    // A negative index or one past the loaded icons gives a null icon instead of reading past the
    // list.
    if (index < 0 || index >= list.size())
        return {};
    return list[index];
}

} // namespace newsvane
