#include "reader/item_list_model.h"

#include "feeds/text_cleanup.h"
#include "storage/query_module.h"

#include <QFont>

namespace newsvane {

namespace {

constexpr int kDescriptionShown = 500;

QString date_text(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

} // namespace

QString column_field(int column) {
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
    if (!visible_.isEmpty())
        emit dataChanged(index(0, kColumnDescription), index(rowCount() - 1, kColumnDescription));
}

void ItemListModel::set_description_background(const QColor& colour) {
    description_background_ = colour;
    if (!visible_.isEmpty())
        emit dataChanged(index(0, kColumnDescription), index(rowCount() - 1, kColumnDescription));
}

void ItemListModel::set_items(const QList<TItem>& items, const QString& table) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(items.size());
    for (const TItem& item : items) {
        QString plain = strip_markup(item.item_description).simplified();
        if (plain.size() > kDescriptionShown)
            plain = plain.left(kDescriptionShown) + QStringLiteral("…");
        rows_.append({item, plain, false});
    }
    table_ = table;
    open_ = true;
    apply_filter();
    endResetModel();
}

void ItemListModel::clear() {
    beginResetModel();
    rows_.clear();
    visible_.clear();
    endResetModel();
}

void ItemListModel::set_filter(FilterField field, const QString& text) {
    beginResetModel();
    filter_field_ = field;
    filter_text_ = text.trimmed();
    apply_filter();
    endResetModel();
}

void ItemListModel::apply_filter() {
    visible_.clear();
    for (int i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const QString& value =
            filter_field_ == FilterField::title ? row.item.item_title : row.plain_description;
        if (filter_text_.isEmpty() || value.startsWith(filter_text_, Qt::CaseInsensitive))
            visible_.append(i);
    }
}

const TItem& ItemListModel::item(int row) const {
    return rows_[visible_.at(row)].item;
}

int ItemListModel::row_of(int item_id) const {
    for (int row = 0; row < visible_.size(); ++row) {
        if (rows_[visible_[row]].item.item_id == item_id)
            return row;
    }
    return -1;
}

bool ItemListModel::is_ticked(int row) const {
    return rows_[visible_.at(row)].ticked;
}

void ItemListModel::set_ticked(int row, bool ticked) {
    rows_[visible_.at(row)].ticked = ticked;
    emit dataChanged(index(row, kColumnTick), index(row, kColumnTick), {Qt::CheckStateRole});
}

void ItemListModel::tick_all(bool ticked) {
    for (int i : visible_)
        rows_[i].ticked = ticked;
    if (!visible_.isEmpty())
        emit dataChanged(index(0, kColumnTick), index(rowCount() - 1, kColumnTick),
                         {Qt::CheckStateRole});
}

QList<int> ItemListModel::ticked_rows() const {
    QList<int> result;
    for (int row = 0; row < visible_.size(); ++row) {
        if (rows_[visible_[row]].ticked)
            result.append(row);
    }
    return result;
}

bool ItemListModel::store_flag(int row, const char* column, int value) {
    if (row < 0 || row >= visible_.size())
        return false;
    TItem& item = rows_[visible_[row]].item;
    // The table name is one of two constants, never outside text.
    const QString sql = QStringLiteral("UPDATE ") + table_ + QStringLiteral(" set ") +
                        QLatin1String(column) + QStringLiteral("=? where item_id=?");
    if (db_.exec_sql(sql, {value, item.item_id}) < 0)
        return false;
    return true;
}

bool ItemListModel::set_read(int row, int value) {
    if (!store_flag(row, "item_przeczytana", value))
        return false;
    rows_[visible_[row]].item.item_przeczytana = value;
    emit dataChanged(index(row, kColumnRead), index(row, kColumnRead));
    return true;
}

bool ItemListModel::set_bookmark(int row, int value) {
    if (!store_flag(row, "item_zakladka", value))
        return false;
    rows_[visible_[row]].item.item_zakladka = value;
    emit dataChanged(index(row, kColumnBookmark), index(row, kColumnBookmark));
    return true;
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kItemColumnCount;
}

QVariant ItemListModel::display(const Row& row, int column) const {
    switch (column) {
    case kColumnTitle:
        return row.item.item_title;
    case kColumnDescription:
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
    if (!index.isValid() || index.row() >= visible_.size())
        return QVariant();
    const Row& row = rows_[visible_[index.row()]];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return display(row, column);
    case Qt::CheckStateRole:
        if (column == kColumnTick)
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::DecorationRole:
        if (column == kColumnBookmark)
            return icon_at(bookmark_icons_, row.item.item_zakladka);
        if (column == kColumnRead)
            return icon_at(read_icons_, row.item.item_przeczytana != 0 ? 1 : 0);
        return QVariant();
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
    set_ticked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.column() == kColumnTick)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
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
