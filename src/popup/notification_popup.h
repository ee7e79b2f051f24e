// NotificationPopup (formerly Twysowana_forma_frm)
#pragma once

#include <QList>
#include <QSqlRecord>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QTableWidget;

namespace newsvane {

class QueryModule;

// The notification pop-up: slides up from the bottom-right corner, lists the
// new items (style 0) or the new-item counts per channel (style 1), and hides
// after the display time unless "Zablokuj" is unticked. Hiding it ends the
// program.
class NotificationPopup : public QWidget {
    Q_OBJECT
  public:
    // Starts the browser program on a row: address, caption, text, link.
    using PageOpener = std::function<void(const QString& address, const QString& caption,
                                          const QString& text, const QString& link)>;

    explicit NotificationPopup(QueryModule& db, PageOpener opener = {});

    int style() const { return style_; }
    QTableWidget* grid() const { return grid_; }
    QListWidget* text_list() const { return list_; }
    QCheckBox* lock_box() const { return zablokuj_; }
    const QTimer& hide_timer() const { return hide_timer_; }
    bool sliding() const { return slide_timer_.isActive(); }

    // Whether there is anything to show: an item marked new.
    bool has_news() const;
    // Lists the new items (style 0) and sizes the window to them, then places
    // it at the bottom of the screen's work area and slides it up until its
    // frame rests on the panel at the right edge.
    void slide_in();
    // Opens the current row in the browser program.
    void open_current_row();
    // The most rows the grid shows before it scrolls.
    static constexpr int kMostRowsShown = 10;

  signals:
    void hidden_for_good();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* build_strip();
    void prepare_item_style();
    void prepare_count_style();
    void load_new_items();
    void fit_to_rows();
    void hold();
    void lock_toggled(bool ticked);
    void slide_step();
    QRect work_area() const;

    QueryModule& db_;
    PageOpener opener_;
    int style_ = 0;
    QWidget* strip_ = nullptr;
    QCheckBox* zablokuj_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QListWidget* list_ = nullptr;
    QList<QSqlRecord> rows_;
    bool loaded_ = false;
    QTimer hide_timer_;
    QTimer slide_timer_;
};

} // namespace newsvane
