/*
 * A table model over item rows in the database that holds only the ids of the current query and
 * reads whole rows lazily, page by page. list runs the query and stores the ordered ids. data maps
 * a row to its page through row_at, which reads a missing page with read_items and keeps at most
 * kCachedPages of them. Ticks are a set of item ids, so they survive refresh, which rereads the
 * ids and moves persistent indexes to each id's new row. Read and bookmark flags are written to
 * the database first, then patched into the cached row.
 */
#include "reader/item_list_model.h"

#include "feeds/text_cleanup.h"
#include "integration/log.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QFont>
#include <QSqlQuery>
#include <QStringList>

#include <cstdlib>

namespace newsvane {

namespace {

// The grid shows at most this many characters of plain description text, followed by an ellipsis.
constexpr int kDescriptionShown = 500;

// Example: a count of 3 gives "?,?,?", and a count of 0 gives an empty string.
QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// An invalid date, such as a missing publication date, shows as an empty cell.
QString date_text(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

} // namespace

QString like_prefix_pattern(const QString& text) {
    QString pattern;
    pattern.reserve(text.size() + 1);
    for (QChar c : text) {
        // Every escape character, % and _ gets kLikeEscape in front, so the text matches
        // literally; one % is then appended, so "50%" matches values beginning with "50%".
        if (c == QLatin1Char(kLikeEscape) || c == u'%' || c == u'_')
            pattern.append(QLatin1Char(kLikeEscape));
        pattern.append(c);
    }
    return pattern + QLatin1Char('%');
}

QString column_field(int column) {
    // Indexed by column number, with entry 0 empty. The range check against kItemColumnCount
    // relies on this array having that many entries.
    static const char* const fields[] = {"",
                                         "item_zakladka",
                                         "item_przeczytana",
                                         "item_title",
                                         "item_description",
                                         "item_pubdate_data",
                                         "item_pobrano",
                                         "chnl_title"};
    if (column < 0 || column >= kItemColumnCount)
        return QString();
    return QString::fromLatin1(fields[column]);
}

ItemListModel::ItemListModel(QueryModule& db, QObject* parent)
    : QAbstractTableModel(parent), db_(db), table_(QStringLiteral("tb_item")) {}

void ItemListModel::set_icons(const ImageList& bookmarks, const ImageList& read_states) {
    bookmark_icons_ = bookmarks;
    read_icons_ = read_states;
}

void ItemListModel::set_description_colour(const QColor& colour) {
    description_colour_ = colour;
    // Only the description column is announced, and only when there are rows, because
    // index(rowCount() - 1) has no row on an empty model.
    if (!ids_.isEmpty())
        emit dataChanged(index(0, kColumnDescription), index(rowCount() - 1, kColumnDescription));
}

void ItemListModel::set_description_background(const QColor& colour) {
    description_background_ = colour;
    if (!ids_.isEmpty())
        emit dataChanged(index(0, kColumnDescription), index(rowCount() - 1, kColumnDescription));
}

// Resets the ids, ticks and cached pages and reads the new ids inside the reset. On a SqlError the
// query is dropped, the model stays empty and the error is rethrown to the caller.
void ItemListModel::list(const ItemQuery& query, const QString& order) {
    beginResetModel();
    query_ = query;
    order_ = order;
    table_ = query.table;
    ticked_.clear();
    pages_.clear();
    ids_.clear();
    try {
        ids_ = read_ids(true, 0);
    } catch (const SqlError&) {
        query_.reset();
        endResetModel();
        throw;
    }
    open_ = true;
    endResetModel();
}

void ItemListModel::clear() {
    beginResetModel();
    // Without a query, refresh, set_filter and leading_items do nothing until the next list.
    query_.reset();
    ids_.clear();
    ticked_.clear();
    pages_.clear();
    endResetModel();
}

void ItemListModel::refresh() {
    // Uses layout signals rather than a reset, so selection and current index follow their item to
    // its new row.
    if (!query_)
        return;
    QList<int> ids;
    try {
        ids = read_ids(true, 0);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "item list not refreshed:" << error.what();
        return;
    }
    emit layoutAboutToBeChanged();
    QHash<int, int> new_rows;
    for (int row = 0; row < ids.size(); ++row)
        new_rows.insert(ids[row], row);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& old : before) {
        // Example: a persistent index on old row 4, holding id 17, moves to row 17's new position,
        // or becomes invalid when id 17 is no longer listed.
        const int row = new_rows.value(ids_.value(old.row(), -1), -1);
        after.append(row < 0 ? QModelIndex() : index(row, old.column()));
    }
    // Ticks on ids that are no longer listed are dropped, so ticked_rows never returns a vanished
    // item.
    for (auto it = ticked_.begin(); it != ticked_.end();)
        it = new_rows.contains(*it) ? std::next(it) : ticked_.erase(it);
    ids_ = std::move(ids);
    // All cached pages are dropped, because rows may have moved between pages.
    pages_.clear();
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ItemListModel::set_filter(FilterField field, const QString& text) {
    filter_field_ = field;
    // The text is trimmed, so a filter of blanks works the same as no filter.
    filter_text_ = text.trimmed();
    if (query_)
        requery();
}

// Unlike list, a failed read keeps the query, leaves no rows and logs instead of throwing; ticks
// are kept.
void ItemListModel::requery() {
    beginResetModel();
    pages_.clear();
    try {
        ids_ = read_ids(true, 0);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "item list not filtered:" << error.what();
        ids_.clear();
    }
    endResetModel();
}

// " AND <column> begins with the text" with the pattern bound; empty without a filter.
QString ItemListModel::filter_condition(QVariantList& values) const {
    // The pattern is appended to values, so the returned text must join the where clause at the
    // point where that value is bound.
    if (filter_text_.isEmpty())
        return {};
    const QString column = filter_field_ == FilterField::title ? QStringLiteral("item_title")
                                                               : QStringLiteral("item_description");
    values << like_prefix_pattern(filter_text_);
    // search_like comes from the database dialect. The ESCAPE clause declares kLikeEscape, the
    // character like_prefix_pattern puts before %, _ and itself.
    return QStringLiteral(" AND ") + db_.dialect().search_like(column) +
           QStringLiteral(" ESCAPE '") + QChar(kLikeEscape) + QStringLiteral("' ");
}

// The ids of the query's rows in order; limit 0 reads them all.
QList<int> ItemListModel::read_ids(bool filtered, int limit) const {
    // Works on a copy, so the stored query's where and values never build up filter conditions.
    ItemQuery query = *query_;
    // An empty where becomes "1=1 ", so the filter text can always begin with AND.
    if (query.where.isEmpty())
        query.where = QStringLiteral("1=1 ");
    if (filtered)
        query.where += filter_condition(query.values);
    // Only the item_id column is selected; order_ is appended as given.
    QString sql = item_select(query, query.table + QStringLiteral(".item_id")) + order_;
    if (limit > 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    QSqlQuery result = db_.open_query(sql, query.values, true);
    QList<int> ids;
    while (result.next())
        ids.append(result.value(0).toInt());
    return ids;
}

// Whole rows of the given ids in the order of ids; an id whose row is gone
// gives an empty item with that id.
QList<TItem> ItemListModel::read_items(const QList<int>& ids) const {
    QHash<int, TItem> by_id;
    // The ids are fetched in slices of kPageRows, one IN (...) query per slice, so no query binds
    // more than kPageRows values.
    for (qsizetype first = 0; first < ids.size(); first += kPageRows) {
        const QList<int> part = ids.mid(first, kPageRows);
        ItemQuery query{table_ + QStringLiteral(".item_id in (") + placeholders(part.size()) +
                            QStringLiteral(")"),
                        {},
                        table_};
        for (int id : part)
            query.values << id;
        QList<TItem> loaded;
        load_items_by_sql(db_, loaded, item_select(query, QStringLiteral("*")), query.values);
        for (TItem& item : loaded)
            by_id.insert(item.item_id, std::move(item));
    }
    QList<TItem> items;
    items.reserve(ids.size());
    for (int id : ids) {
        // value gives a default TItem for an id whose row was not returned; setting the id keeps
        // each row matched to ids_.
        TItem item = by_id.value(id);
        item.item_id = id;
        items.append(std::move(item));
    }
    return items;
}

// Reads a page into memory. A page the engine refuses holds empty rows, so
// the grid still has a row for every id.
void ItemListModel::load_page(int page) const {
    // Page p covers rows p * kPageRows onward, and the last page may be shorter. The qsizetype
    // cast keeps the product from overflowing int.
    const QList<int> ids = ids_.mid(qsizetype(page) * kPageRows, kPageRows);
    QList<TItem> items;
    try {
        items = read_items(ids);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "item rows not read:" << error.what();
        for (int id : ids) {
            TItem empty;
            empty.item_id = id;
            items.append(empty);
        }
    }
    // The page farthest from this one makes room.
    while (pages_.size() >= kCachedPages) {
        // Example: pages 0, 1 and 9 are cached, the limit is reached and page 5 is wanted. The
        // distances are 5, 4 and 4, so page 0 is removed. On equal distances, the first page met
        // keeps the choice.
        int farthest = pages_.begin().key();
        for (auto it = pages_.begin(); it != pages_.end(); ++it) {
            if (std::abs(it.key() - page) > std::abs(farthest - page))
                farthest = it.key();
        }
        pages_.remove(farthest);
    }
    QList<Row>& rows = pages_[page];
    rows.reserve(items.size());
    for (TItem& item : items) {
        // Markup is stripped and whitespace collapsed before the cut; the full description stays
        // in the item.
        QString plain = strip_markup(item.item_description).simplified();
        if (plain.size() > kDescriptionShown)
            plain = plain.left(kDescriptionShown) + QStringLiteral("…");
        rows.append({std::move(item), plain});
    }
}

const ItemListModel::Row& ItemListModel::row_at(int row) const {
    // Row r is entry r % kPageRows of page r / kPageRows. The returned reference holds only until
    // another page load, which may remove this page.
    const int page = row / kPageRows;
    if (!pages_.contains(page))
        load_page(page);
    return pages_[page][row % kPageRows];
}

ItemListModel::Row* ItemListModel::cached_row(int row) {
    // Never loads a page; an uncached row gives nullptr.
    auto it = pages_.find(row / kPageRows);
    return it == pages_.end() ? nullptr : &(*it)[row % kPageRows];
}

TItem ItemListModel::item(int row) const {
    // Returned by value, so the item outlives any later change to the page cache.
    return row_at(row).item;
}

int ItemListModel::row_of(int item_id) const {
    // Linear search over the listed ids; gives -1 when the id is not listed.
    return int(ids_.indexOf(item_id));
}

QList<TItem> ItemListModel::leading_items(int count) const {
    if (!query_)
        return {};
    try {
        // Without a filter, the first count ids are already in memory. With a filter, the query
        // runs again without it, to take the first count rows of the unfiltered list.
        return read_items(filter_text_.isEmpty() ? ids_.mid(0, count) : read_ids(false, count));
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "item rows not read:" << error.what();
        return {};
    }
}

bool ItemListModel::is_ticked(int row) const {
    // ids_.at requires a row inside the listed range.
    return ticked_.contains(ids_.at(row));
}

void ItemListModel::set_ticked(int row, bool ticked) {
    if (ticked)
        ticked_.insert(ids_.at(row));
    else
        ticked_.remove(ids_.at(row));
    // Only the check state role is announced, so views redraw the box without rereading the row.
    emit dataChanged(index(row, kColumnTick), index(row, kColumnTick), {Qt::CheckStateRole});
}

void ItemListModel::tick_all(bool ticked) {
    // Ticks every listed id, including rows whose pages are not loaded.
    if (ticked)
        ticked_ = QSet<int>(ids_.begin(), ids_.end());
    else
        ticked_.clear();
    if (!ids_.isEmpty())
        emit dataChanged(index(0, kColumnTick), index(rowCount() - 1, kColumnTick),
                         {Qt::CheckStateRole});
}

QList<int> ItemListModel::ticked_rows() const {
    QList<int> result;
    if (ticked_.isEmpty())
        return result;
    // Rows come out in grid order, whatever order they were ticked in.
    for (int row = 0; row < ids_.size(); ++row) {
        if (ticked_.contains(ids_[row]))
            result.append(row);
    }
    return result;
}

bool ItemListModel::store_flag(int row, const char* column, int value) {
    if (row < 0 || row >= ids_.size())
        return false;
    // The table name is one of two constants, never outside text.
    const QString sql = QStringLiteral("UPDATE ") + table_ + QStringLiteral(" set ") +
                        QLatin1String(column) + QStringLiteral("=? where item_id=?");
    // A result below zero from exec_sql counts as failure. The value and the id are bound, and the
    // column is the literal passed by set_read or set_bookmark.
    return db_.exec_sql(sql, {value, ids_[row]}) >= 0;
}

bool ItemListModel::set_read(int row, int value) {
    if (!store_flag(row, "item_przeczytana", value))
        return false;
    // An uncached row needs no patch, because its page is read with the stored value.
    if (Row* cached = cached_row(row))
        cached->item.item_przeczytana = value;
    emit dataChanged(index(row, kColumnRead), index(row, kColumnRead));
    // Only read marks raise read_marks_changed; a bookmark change emits dataChanged alone.
    emit read_marks_changed();
    return true;
}

bool ItemListModel::set_bookmark(int row, int value) {
    if (!store_flag(row, "item_zakladka", value))
        return false;
    if (Row* cached = cached_row(row))
        cached->item.item_zakladka = value;
    emit dataChanged(index(row, kColumnBookmark), index(row, kColumnBookmark));
    return true;
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kItemColumnCount;
}

QVariant ItemListModel::display(const Row& row, int column) const {
    switch (column) {
    case kColumnTitle:
        return row.item.item_title;
    case kColumnDescription:
        // The description column shows the shortened plain text, not item_description itself.
        return row.plain_description;
    case kColumnPubDate:
        return date_text(row.item.item_pubdate_data);
    case kColumnDownloaded:
        return date_text(row.item.item_pobrano);
    case kColumnSource:
        return row.item.chnl_title;
    default:
        return QVariant();
    }
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= ids_.size())
        return QVariant();
    const int column = index.column();
    // Check states come from ticked_, without loading the row's page.
    if (role == Qt::CheckStateRole) {
        if (column == kColumnTick)
            return is_ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    // Styling roles are also answered without touching the page cache.
    if (role != Qt::DisplayRole && role != Qt::DecorationRole)
        return styling(column, role);
    const Row& row = row_at(index.row());
    if (role == Qt::DisplayRole)
        return display(row, column);
    // The bookmark number is the icon index; a number with no loaded icon shows nothing, through
    // icon_at.
    if (column == kColumnBookmark)
        return icon_at(bookmark_icons_, row.item.item_zakladka);
    // Any nonzero read value shows icon 1.
    if (column == kColumnRead)
        return icon_at(read_icons_, row.item.item_przeczytana != 0 ? 1 : 0);
    return QVariant();
}

// The font and colours of a column, the same on every row.
QVariant ItemListModel::styling(int column, int role) const {
    switch (role) {
    case Qt::FontRole:
        if (column == kColumnTitle || column == kColumnDescription) {
            QFont font;
            font.setBold(column == kColumnTitle);
            font.setItalic(column == kColumnDescription);
            return font;
        }
        return QVariant();
    case Qt::BackgroundRole:
        if (column == kColumnDescription && description_background_.isValid())
            return description_background_;
        return QVariant();
    case Qt::ForegroundRole:
        if (column == kColumnDescription && description_colour_.isValid())
            return description_colour_;
        return QVariant();
    default:
        return QVariant();
    }
}

bool ItemListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != kColumnTick || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked, including partially checked, unticks the row.
    set_ticked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Only the tick column is user-checkable.
    if (index.column() == kColumnTick)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        // Captions in column order; the first three columns have none.
        static const char* const captions[] = {
            "", "", "", "Tytuł", "Opis", "Data publikacji", "Data pobrania", "Źródło"};
        return section >= 0 && section < kItemColumnCount ? QString::fromUtf8(captions[section])
                                                          : QString();
    }
    if (role == Qt::ToolTipRole && section == kColumnDescription)
        return QStringLiteral("Opis dla tematu - pojawia się kiedy dostawca kanału go zamieszcza");
    return QVariant();
}

} // namespace newsvane
