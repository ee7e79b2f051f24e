/*
 * Dispatches the message numbers that other programs send to the reader, and the click on the tray
 * balloon. Each handler is registered on a WindowMessageReceiver and works through the MainWindow.
 * The new-items handler refreshes the window and reads "stylpopup" and "dspnoyes" from the
 * "ustawienia" section. It then counts the new items and, depending on those settings, shows a
 * tray balloon listing them per channel, clears their new flags without showing them, or starts
 * the pop-up. The wizard handler opens the wizard on the address handed over in tmp/adr.tmp. A
 * setting that does not read as an integer is shown to the user, and the handler stops there.
 */
#include "reader/message_handlers.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/processes.h"
#include "integration/settings_file.h"
#include "integration/window_messages.h"
#include "reader/main_window.h"
#include "reader/prompter.h"
#include "reader/tray.h"
#include "reader/tree_view.h"
#include "storage/keyword_hunter.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace newsvane {

namespace {

constexpr int kBalloonStyle = 2;

// Gives -1 after logging an SqlError, so callers, which test for a count above zero, treat a
// failed count as nothing new.
int count_new(QueryModule& db, const QString& extra = {}, const QVariantList& values = {}) {
    try {
        return count_new_items(db, extra, values);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "new items not counted:" << error.what();
        return -1;
    }
}

} // namespace

QString read_handover_address() {
    QFile file(QDir(tmp_folder()).filePath(QStringLiteral("adr.tmp")));
    // A missing or unreadable file gives an empty address.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

MessageHandlers::MessageHandlers(MainWindow& window) : window_(window) {}

void MessageHandlers::register_with(WindowMessageReceiver& receiver) {
    receiver.set_handler(kMsgNewItems, [this](int, int) { odbierzMsgPowiadomienie(); });
    receiver.set_handler(kMsgText, [this](int, int) { odbierzMsgNapis(); });
    receiver.set_handler(kMsgNetworkUp, [this](int, int) { odbierzJestPolaczenie(); });
    receiver.set_handler(kMsgNetworkDown, [this](int, int) { odbierzBrakPolaczenia(); });
    receiver.set_handler(kMsgStartWizard, [this](int, int) { odbierzUruchomKreator(); });
}

std::optional<int> MessageHandlers::setting(const char* key, int fallback) {
    const QString name = QString::fromLatin1(key);
    const std::optional<int> value = read_setting_int(QStringLiteral("ustawienia"), name, fallback);
    // With no integer value, the raw text is shown to the user and the empty result makes the
    // caller stop.
    if (!value) {
        const QString text = read_setting(QStringLiteral("ustawienia"), name);
        window_.prompter().show_message(
            &window_, QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(text));
    }
    return value;
}

void MessageHandlers::odbierzMsgPowiadomienie() {
    QCoreApplication::processEvents();
    // The window is refreshed before any setting is read, so a bad setting still leaves the tree
    // up to date.
    window_.refresh_in_place();
    const std::optional<int> stylpopup = setting("stylpopup", 0);
    if (!stylpopup)
        return;
    const int count = count_new(window_.db());
    const std::optional<int> dspnoyes = setting("dspnoyes", 1);
    if (!dspnoyes || count <= 0)
        return;
    // Style 2 shows the balloon whatever "dspnoyes" holds. Otherwise 0 clears the flags silently,
    // 1 starts the pop-up, and any other value does nothing.
    if (*stylpopup == kBalloonStyle) {
        announce_with_balloon();
    } else if (*dspnoyes == 0) {
        clear_new_flags(window_.db());
    } else if (*dspnoyes == 1) {
        // The pop-up shows the items and clears their flags itself.
        start_popup();
    }
}

QString MessageHandlers::balloon_text() {
    QList<TKanalTreePowiad> channels;
    try {
        // After an error, the balloon is built from whatever list was loaded, possibly none.
        load_notify_list(window_.db(), channels, TreeRows::visible_channels);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "channels not listed:" << error.what();
    }
    QStringList lines;
    for (const TKanalTreePowiad& channel : std::as_const(channels)) {
        const int count = count_new(window_.db(), QStringLiteral("AND tb_item.item_chanel_id=?"),
                                    {channel.kanal_channel_id});
        // A channel with 3 new items adds the line "Name (3)"; channels with none are left out.
        if (count > 0)
            lines.append(channel.kanal_nazwa + QStringLiteral(" (") + QString::number(count) +
                         QLatin1Char(')'));
    }
    return lines.join(QLatin1Char('\n'));
}

void MessageHandlers::announce_with_balloon() {
    const std::optional<int> dsptime = setting("dsptime", 4);
    if (!dsptime)
        return;
    // "dsptime" is in seconds; the default of 4 gives a 4000 ms balloon.
    window_.tray().show_balloon(QStringLiteral("Newsvane"), balloon_text(), *dsptime * 1000);
    // Taken before clear_new_flags runs, while the new items are still marked.
    window_.state().ostatni_nowy_kanal = first_new_item_node(window_.db());
    clear_new_flags(window_.db());
}

// Never sent; kept so the message number has its handler.
void MessageHandlers::odbierzMsgNapis() {}

void MessageHandlers::odbierzJestPolaczenie() {
    QCoreApplication::processEvents();
}

void MessageHandlers::odbierzBrakPolaczenia() {
    QCoreApplication::processEvents();
}

void MessageHandlers::odbierzUruchomKreator() {
    window_.pokaz();
    window_.tree()->setFocus();
    if (window_.uruchom_kreator(read_handover_address())) {
        window_.dsp_tree();
        window_.ExpandTree();
        window_.tree()->setFocus();
    }
    // Reset and reselected whether or not the wizard finished.
    window_.state().start_wybrany = false;
    window_.ustaw_na_kanale_newsvane();
    QCoreApplication::processEvents();
}

void MessageHandlers::TrayBalloonClick() {
    window_.pokaz();
    // Waits balloon_pause_ms_ (300 by default) after showing the window. The timer is bound to the
    // window, so it does not fire once the window is gone.
    QTimer::singleShot(balloon_pause_ms_, &window_,
                       [this] { window_.rozwin_ostatnio_uaktualniony_kanal(); });
}

} // namespace newsvane
