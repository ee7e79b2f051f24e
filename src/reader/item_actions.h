#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace newsvane {

class MainWindow;

// The mail of the "Wyślij link mailem" command, before it becomes an address.
struct LinkMail {
    QString recipient;
    QString subject;
    QString body;
    // The items' addresses, one a line: what "Wyślij link mailem" offers to
    // copy when no mail program is there.
    QString links;
};

// The mailto: address the desktop's mail program opens with a message.
QUrl mailto_url(const LinkMail& mail);

// The commands on the listed items: ticking, opening them outside the reader,
// read marks, bookmarks, deleting, mailing their links and clearing the
// keyword hunter's results. They act on the grid's current row or on its
// ticked rows.
class ItemActions : public QObject {
    Q_OBJECT
  public:
    explicit ItemActions(MainWindow& window);

    void zaznacz_wszystkie();
    void odznacz_wszystkie();
    void odpal_bierzacy();
    void odpal_zaznaczone();
    void podwojne_klikniecie();
    void zaznacz_jako_przeczytane();
    void ustaw_zakladke(int n);
    void usun();
    void wyslij_mailem();
    void wyczysc_lowce();

    // The mail the command would send now; nothing on an empty grid.
    bool compose_mail(LinkMail& mail) const;

    // The wait after the first of the ticked items opened.
    void set_open_pause_ms(int ms) { open_pause_ms_ = ms; }

  private:
    int current_row() const;
    int row_count() const;
    void open_row(int row);

    MainWindow& window_;
    int open_pause_ms_ = 3000;
};

} // namespace newsvane
