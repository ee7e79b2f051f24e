#pragma once

#include <QObject>

class QTreeWidgetItem;

namespace newsvane {

class MainWindow;

// The commands of the tree's menu and tool bar, and the drop of a dragged
// node: they change the stored rows and then the tree.
class TreeCommands : public QObject {
    Q_OBJECT
  public:
    explicit TreeCommands(MainWindow& window);

    void dodaj_katalog();
    void wlasciwosci();
    void usun();
    void wyczysc();
    void kanalTreeDragDrop(QTreeWidgetItem* target);

    // The pause between clearing a channel and reloading it.
    void set_clear_pause_ms(int ms) { clear_pause_ms_ = ms; }

  private:
    void usun_wezel(QTreeWidgetItem* node);

    MainWindow& window_;
    int clear_pause_ms_ = 3000;
};

} // namespace newsvane
