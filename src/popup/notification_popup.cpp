/*
 * A notification window that announces new items and then takes itself away. The constructor reads
 * the "stylpopup" setting and picks a layout: style 0 is a grid of new item titles, style 1 is a
 * list of new-item counts per channel, and any other value leaves only the top strip. slide_in
 * loads the items, places the window just above the bottom of the work area, and then slide_timer_
 * moves it up kSlideStep pixels every 20 ms until its frame rests. showEvent starts the
 * single-shot hide timer. Unticking the lock box stops that timer, and ticking it hides the window
 * at once. A hide that does not come from the window system emits hidden_for_good.
 */
#include "popup/notification_popup.h"

#include "integration/log.h"
#include "integration/processes.h"
#include "integration/server_addresses.h"
#include "integration/settings_file.h"
#include "storage/keyword_hunter.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"
#include "storage/tree_store.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace newsvane {

namespace {

const char kCaption[] = "Newsvane - Wiadomości";
const char kMakerText[] = "Tarnwell - systemy informatyczne dla firm";
constexpr int kWidth = 370;
constexpr int kHeight = 151;
constexpr int kStripHeight = 31;
constexpr int kRowHeight = 22;
constexpr int kSlideStep = 10;

// Looks in the "ustawienia" section. The fallback is passed as the default and is also returned
// when read_setting_int gives no value.
int read_int(const char* key, int fallback) {
    return read_setting_int(QStringLiteral("ustawienia"), QLatin1String(key), fallback)
        .value_or(fallback);
}

// The PageOpener used when the caller passes none.
void start_browser(const QString& address, const QString& caption, const QString& text,
                   const QString& link) {
    start_page_browser(address, caption, text, link);
}

} // namespace

NotificationPopup::NotificationPopup(QueryModule& db, PageOpener opener)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), db_(db),
      opener_(opener ? std::move(opener) : start_browser) {
    setWindowTitle(QString::fromUtf8(kCaption));
    // This is only the starting size; fit_to_rows replaces it once items are loaded.
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip_ = build_strip();
    grid_ = new QTableWidget(this);
    list_ = new QListWidget(this);
    layout->addWidget(strip_);
    // The grid and the list both stretch, and each style keeps at most one of them visible.
    layout->addWidget(grid_, 1);
    layout->addWidget(list_, 1);

    // Started in showEvent; when it fires it calls hide(), which ends the program through
    // hideEvent.
    hide_timer_.setSingleShot(true);
    connect(&hide_timer_, &QTimer::timeout, this, &QWidget::hide);
    slide_timer_.setInterval(20);
    connect(&slide_timer_, &QTimer::timeout, this, &NotificationPopup::slide_step);

    // With no setting the style is 0, the item grid.
    style_ = read_int("stylpopup", 0);
    if (style_ == 0)
        prepare_item_style();
    else if (style_ == 1)
        prepare_count_style();
    else
        grid_->hide(), list_->hide();
}

QWidget* NotificationPopup::build_strip() {
    auto* strip = new QWidget(this);
    strip->setFixedHeight(kStripHeight);
    strip->setAutoFillBackground(true);
    QPalette white = strip->palette();
    white.setColor(QPalette::Window, Qt::white);
    strip->setPalette(white);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 0, 8, 0);
    auto* name = new QLabel(QStringLiteral("Newsvane"), strip);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    zablokuj_ = new QCheckBox(QStringLiteral("Zablokuj"), strip);
    // Ticked means the pop-up hides on its own once the hide timer fires.
    zablokuj_->setChecked(true);
    connect(zablokuj_, &QCheckBox::toggled, this, &NotificationPopup::lock_toggled);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(zablokuj_);
    return strip;
}

void NotificationPopup::prepare_item_style() {
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(229, 229, 229));
    setPalette(grey);
    setAutoFillBackground(true);
    list_->hide();
    grid_->setColumnCount(2);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(false);
    // Must match the kRowHeight that fit_to_rows uses to compute the height.
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->setColumnWidth(0, 250);
    // The two columns take 350 of the 370 pixel width.
    grid_->setColumnWidth(1, 100);
    QFont bold = grid_->font();
    bold.setBold(true);
    grid_->setFont(bold);
    grid_->setStyleSheet(QStringLiteral("QTableWidget { background: white; }"));
    // A row the user touches keeps the pop-up open: the box shows it held.
    connect(grid_, &QTableWidget::cellPressed, this, &NotificationPopup::hold);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &NotificationPopup::open_current_row);
}

void NotificationPopup::prepare_count_style() {
    // The count style has no frame and no strip, so the first two list entries serve as a heading
    // and a blank line.
    setWindowFlag(Qt::FramelessWindowHint);
    grid_->hide();
    strip_->hide();
    list_->addItem(QStringLiteral("Newsvane Nowe wiadomości"));
    list_->addItem(QString());
    // A failing query leaves the list without channels, as with no database.
    try {
        QList<TKanalTreePowiad> channels;
        // Counts are made per visible channel, and channels with no new items are left out of the
        // list.
        load_notify_list(db_, channels, TreeRows::visible_channels);
        for (const TKanalTreePowiad& channel : channels) {
            const int count = count_new_items(db_, QStringLiteral("AND tb_item.item_chanel_id=?"),
                                              {channel.kanal_channel_id});
            if (count > 0)
                list_->addItem(QStringLiteral("%1 (%2)").arg(channel.kanal_nazwa).arg(count));
        }
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "new item counts:" << error.what();
        // Removes any channel rows added before the failure and keeps the two heading entries.
        while (list_->count() > 2)
            delete list_->takeItem(list_->count() - 1);
    }
}

bool NotificationPopup::has_news() const {
    return count_new_items(db_) > 0;
}

// Runs once: the rows stay what they were when the pop-up first showed, as the
// new flags are cleared then.
void NotificationPopup::load_new_items() {
    // Both slide_in and showEvent call this, so the guard stops a second read after the new flags
    // have been cleared.
    if (loaded_)
        return;
    loaded_ = true;
    try {
        // Columns, by index: 0 is the title, 1 the link, 2 the category.
        rows_ = db_.open_query_copy(
            QStringLiteral(
                "select  item_title,item_link,item_category from tb_item where item_nowy=?"),
            {1});
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "new items:" << error.what();
        rows_.clear();
    }
    grid_->setRowCount(int(rows_.size()));
    QFont italic = grid_->font();
    italic.setItalic(true);
    for (int row = 0; row < rows_.size(); ++row) {
        // Column 0 holds the title in italic on the grid's bold font; column 1 holds the category.
        // The link stays only in rows_, where open_current_row reads it.
        auto* title = new QTableWidgetItem(rows_[row].value(0).toString());
        title->setFont(italic);
        grid_->setItem(row, 0, title);
        grid_->setItem(row, 1, new QTableWidgetItem(rows_[row].value(2).toString()));
    }
    if (!rows_.isEmpty())
        grid_->setCurrentCell(0, 0);
    // For example, three new items give the caption followed by "( 3 )".
    setWindowTitle(QStringLiteral("%1 ( %2 )").arg(QString::fromUtf8(kCaption)).arg(rows_.size()));
    // Clearing the flags here means the next run shows only items that arrived after this one.
    clear_new_flags(db_);
    fit_to_rows();
}

// Up to kMostRowsShown rows fit without scrolling; never smaller than the
// window's first size, never taller than the work area.
void NotificationPopup::fit_to_rows() {
    // Example: 12 rows are cut to 10, so with a frame width of 1 the wanted height is 31 + 2 + 220
    // = 253. With 3 rows it is 31 + 2 + 66 = 99, which the bound raises to kHeight, 151.
    const int shown = qMin(int(rows_.size()), kMostRowsShown);
    const int wanted = kStripHeight + 2 * grid_->frameWidth() + shown * kRowHeight;
    // The height of the title bar and borders. It is 0 until the window manager has decorated the
    // window.
    const int frame = frameGeometry().height() - height();
    // qMax keeps the upper bound at least kHeight, so qBound's lower bound never goes above its
    // upper bound.
    setFixedSize(kWidth, qBound(kHeight, wanted, qMax(kHeight, work_area().height() - frame)));
}

void NotificationPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (style_ == 0) {
        zablokuj_->setChecked(true);
        load_new_items();
    }
    // The delay is in seconds, so the default of 4 gives 4000 ms.
    hide_timer_.start(read_int("dsptime", 4) * 1000);
}

void NotificationPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    hide_timer_.stop();
    // A spontaneous hide comes from the window system and leaves the program running; only a
    // hide() call from the program ends it.
    if (!event->spontaneous())
        emit hidden_for_good();
}

void NotificationPopup::hold() {
    // Unticking the box runs lock_toggled(false), which stops the hide timer.
    zablokuj_->setChecked(false);
}

void NotificationPopup::lock_toggled(bool ticked) {
    if (ticked)
        hide();
    else
        hide_timer_.stop();
}

void NotificationPopup::open_current_row() {
    const int row = grid_->currentRow();
    // Covers no current row (-1) and any grid row that has no matching record.
    if (row < 0 || row >= rows_.size())
        return;
    // The link becomes the address and the title the caption; the site address is passed as the
    // link.
    opener_(rows_[row].value(1).toString(), rows_[row].value(0).toString(),
            QString::fromUtf8(kMakerText), server_address(ServerAddress::WebSite));
}

QRect NotificationPopup::work_area() const {
    // screen() can be null before the window is placed on a screen, so the primary screen is used
    // then.
    const QScreen* on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    return on->availableGeometry();
}

void NotificationPopup::slide_in() {
    if (style_ == 0)
        load_new_items();
    const QRect work = work_area();
    // Right-aligned and 50 px above the bottom. For a work area spanning x 0..1919, x is 1920 -
    // 370 = 1550.
    move(work.right() + 1 - width(), work.bottom() + 1 - 50);
    show();
    slide_timer_.start();
}

// Moves up a step at a time until the whole frame, title bar included, lies
// in the work area: above a panel at the bottom, left of one at the right.
// The frame is known once the window manager has decorated the window.
void NotificationPopup::slide_step() {
    const QRect work = work_area();
    const QRect frame = frameGeometry();
    const int left = work.right() + 1 - frame.width();
    // qMax keeps the top of the frame inside the work area when the frame is taller than it.
    const int resting = qMax(work.top(), work.bottom() + 1 - frame.height());
    // Example: work bottom 1039 and frame height 181 give resting = 859. Starting from y 990, the
    // window climbs 10 px per tick; once the next step would reach 859 or less, it snaps to 859
    // and the timer stops.
    if (y() - kSlideStep > resting) {
        move(left, y() - kSlideStep);
        return;
    }
    slide_timer_.stop();
    move(left, resting);
}

} // namespace newsvane
