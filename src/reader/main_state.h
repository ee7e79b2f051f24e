#pragma once

#include "storage/tree_store.h"

#include <QList>
#include <QPointer>
#include <QString>

class QTreeWidgetItem;
class QWebEngineView;

// The main window's state that the tree, the list, the panes and the message
// handlers share.
namespace newsvane {

inline constexpr char kDefaultSortClause[] = " order by item_pubdate_data desc, item_id ";
inline constexpr int kNoNewChannel = -100;

struct MainState {
    // ORDER BY clause appended to every list query.
    QString klauzula_sortowania = QString::fromLatin1(kDefaultSortClause);
    // The start node has been selected and loaded once.
    bool start_wybrany = false;
    // The user asked to end the program: a close then really closes.
    bool zamykanie = false;
    // Tree node of the channel with the newest new item (balloon click target).
    int ostatni_nowy_kanal = kNoNewChannel;
    // Node under the last mouse press in the tree, source of a drag.
    QTreeWidgetItem* wezel_przeciagany = nullptr;
    // The rows the tree was last built from.
    QList<TKanalTree> lista_drzewa;
    // The browser of the "Strona" tab, created when the tab is first shown.
    QPointer<QWebEngineView> page_browser;
};

} // namespace newsvane
