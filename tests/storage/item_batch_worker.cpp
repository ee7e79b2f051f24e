// Stores the items "Wiadomość 0" to "Wiadomość N-1" of a channel in a process
// of its own, in write transactions of 50 items as the fetcher stores a feed,
// for the test that two programs storing the same items store each once.
// Arguments: channel id, count. Prints the index of each item it stored.
#include "storage/connections.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    newsvane::Connections data;
    newsvane::QueryModule db(data, newsvane::QueryModuleRole::fetcher);
    const int channel = QString::fromLocal8Bit(argv[1]).toInt();
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    constexpr int kPerTransaction = 50;
    try {
        for (int first = 0; first < count; first += kPerTransaction) {
            QList<TItem> items;
            for (int i = first; i < std::min(count, first + kPerTransaction); ++i) {
                TItem item;
                reset_item(item);
                item.item_chanel_id = channel;
                item.item_title = QStringLiteral("Wiadomość %1").arg(i);
                items << item;
            }
            db.begin_write();
            const std::vector<newsvane::StoreOutcome> outcomes =
                newsvane::save_new_items(db, items);
            db.commit();
            for (size_t i = 0; i < outcomes.size(); ++i)
                if (outcomes[i] == newsvane::StoreOutcome::stored)
                    std::printf("%d\n", first + int(i));
        }
    } catch (const newsvane::SqlError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
