#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// The reader's image lists, read from the icon folders under img/icons/ of the
// program folder.
namespace newsvane {

using ImageList = QList<QIcon>;

struct IconLists {
    QIcon logo;            // logo_aplikacji/logo.ico
    ImageList zakladki;    // bookmark column and menu, 0..5
    ImageList tree;        // tree nodes, 0..8
    ImageList popuptree;   // tree menu and tree tool bar, 0..5
    ImageList imagetrayok; // tray animation, 0..4
    ImageList menugrid;    // list tool bar, 0..10
    ImageList przeczytane; // read-state column, 0..1
    ImageList global_menu; // top tool bar and layout menu, 0..6
    ImageList navigator;   // navigation pane pages, 0..1
};

// Reads <folder>/0.ico .. <folder>/<last>.ico in order; a file that cannot be
// read is skipped, so the icons after it move up one place.
ImageList load_image_list(const QString& folder, int last);

// Fills every list from img/icons/<list>/ beside the program.
IconLists laduj_ikony();

// The icon at index, or an empty icon when the list is shorter.
QIcon icon_at(const ImageList& list, int index);

} // namespace newsvane
