/*
 * Carries out the item commands against the main window's grid and item model, and builds mailto:
 * addresses. Each command reads the grid's current row or the model's ticked rows, then acts
 * through the window's launcher, database or prompter. Deleting and clearing the hunter flags end
 * with kanalTreeClick on the window. compose_mail fills a LinkMail, which mailto_url turns into an
 * address that wyslij_mailem hands to the launcher.
 */
#include "reader/item_actions.h"

#include "integration/server_addresses.h"
#include "integration/settings_file.h"
#include "reader/item_list_model.h"
#include "reader/launcher.h"
#include "reader/main_window.h"
#include "reader/prompter.h"
#include "storage/item_store.h"
#include "storage/keyword_hunter.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTableView>
#include <QTimer>
#include <QUrlQuery>

namespace newsvane {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// 37 dashes, written before and between the items in a mail body.
const QString kRule = QString(37, QLatin1Char('-'));

// Waits while the window keeps painting and answering.
void pause(int ms) {
    // A wait of zero or less returns at once. A longer one runs a local event loop instead of
    // sleeping, so the window keeps painting and handling input during it.
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString item_address(const TItem& item) {
    // A link of blanks only counts as missing and the guid is used; a link that is present is
    // returned untrimmed.
    if (!item.item_link.trimmed().isEmpty())
        return item.item_link;
    return item.item_guid;
}

} // namespace

QUrl mailto_url(const LinkMail& mail) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The recipient becomes the path, giving mailto:recipient?subject=…&body=….
    url.setPath(mail.recipient);
    QUrlQuery query;
    // Every reserved character is encoded, so a title with & or = stays whole.
    const auto encoded = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    query.addQueryItem(QStringLiteral("subject"), encoded(mail.subject));
    query.addQueryItem(QStringLiteral("body"), encoded(mail.body));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

ItemActions::ItemActions(MainWindow& window) : window_(window) {}

int ItemActions::current_row() const {
    return window_.grid()->currentIndex().row();
}

int ItemActions::row_count() const {
    return window_.items_model()->rowCount();
}

void ItemActions::zaznacz_wszystkie() {
    window_.items_model()->tick_all(true);
}

void ItemActions::odznacz_wszystkie() {
    window_.items_model()->tick_all(false);
}

void ItemActions::open_row(int row) {
    const TItem& item = window_.items_model()->item(row);
    // Only item_link is opened here, with no guid fallback.
    window_.launcher().open_page(item.item_link, item.item_title);
}

void ItemActions::odpal_bierzacy() {
    const int row = current_row();
    // With no rows or no current row, the launcher still gets an empty address and title.
    if (row_count() == 0 || row < 0) {
        window_.launcher().open_page(QString(), QString());
        return;
    }
    open_row(row);
}

void ItemActions::odpal_zaznaczone() {
    const QList<int> rows = window_.items_model()->ticked_rows();
    for (int i = 0; i < rows.size(); ++i) {
        // The model is fetched again on each pass because pause runs the event loop between opens.
        ItemListModel* model = window_.items_model();
        if (rows[i] >= model->rowCount())
            break; // the list was reloaded meanwhile
        // The current index is moved to each item just before it opens.
        window_.grid()->setCurrentIndex(model->index(rows[i], kColumnTitle));
        open_row(rows[i]);
        // Only the first open is followed by a wait; the rest open one after another.
        if (i == 0)
            pause(open_pause_ms_);
    }
}

void ItemActions::podwojne_klikniecie() {
    const int row = current_row();
    if (row_count() == 0 || row < 0)
        return;
    const TItem& item = window_.items_model()->item(row);
    window_.launcher().open_page(item_address(item), item.item_title);
}

void ItemActions::zaznacz_jako_przeczytane() {
    ItemListModel* model = window_.items_model();
    const int remembered = current_row();
    if (model->rowCount() == 0)
        return;
    // Every listed row is marked, not only ticked ones. Each set_read stores the flag and emits
    // read_marks_changed.
    for (int row = 0; row < model->rowCount(); ++row)
        model->set_read(row, 1);
    // The current row is restored by its number after the marks change.
    if (remembered >= 0)
        window_.grid()->setCurrentIndex(model->index(remembered, kColumnTitle));
}

void ItemActions::ustaw_zakladke(int n) {
    const int row = current_row();
    if (row_count() == 0 || row < 0)
        return;
    window_.items_model()->set_bookmark(row, n);
}

void ItemActions::usun() {
    ItemListModel* model = window_.items_model();
    const int row = current_row();
    if (model->rowCount() == 0 || row < 0)
        return;
    QList<int> ids;
    const QList<int> ticked = model->ticked_rows();
    // With no ticks the current row is deleted. With ticks, only the ticked rows are deleted,
    // whatever the current row is.
    if (ticked.isEmpty())
        ids << model->item(row).item_id;
    for (int r : ticked)
        ids << model->item(r).item_id;
    // The deletes run between set_open(false) and set_open(true), one delete_item call per id, and
    // kanalTreeClick follows.
    model->set_open(false);
    for (int id : ids)
        delete_item(window_.db(), id);
    model->set_open(true);
    window_.kanalTreeClick();
}

bool ItemActions::compose_mail(LinkMail& mail) const {
    ItemListModel* model = window_.items_model();
    const int row = current_row();
    if (model->rowCount() == 0 || row < 0)
        return false;
    const QList<int> ticked = model->ticked_rows();
    // A single item mails its own title, description and link. Ticked items get a fixed subject
    // and a body with one block per item between dash rules, ending with a line that names the
    // program's web site address.
    if (ticked.isEmpty()) {
        const TItem& item = model->item(row);
        mail.subject = item.item_title;
        mail.body = item.item_description + kCrLf + item.item_link;
        mail.links = item.item_link;
    } else {
        mail.subject = QStringLiteral("Wiadomości z programu Newsvane");
        mail.body = kRule + kCrLf;
        for (int r : ticked) {
            const TItem& item = model->item(r);
            mail.body += item.item_title + kCrLf + item.item_description + kCrLf + item.item_link +
                         kCrLf + kRule + kCrLf;
            // Example: links a and b give "a\r\nb", because the separator goes only before the
            // second and later links.
            mail.links += (mail.links.isEmpty() ? QString() : kCrLf) + item.item_link;
        }
        mail.body += kCrLf + kCrLf +
                     QStringLiteral("Wiadomość wygenerowana przez program Newsvane - ") +
                     server_address(ServerAddress::WebSite);
    }
    mail.recipient = read_setting(QStringLiteral("ustawienia"), QStringLiteral("defemail"));
    // A missing or blank defemail setting leaves this placeholder text as the recipient.
    if (mail.recipient.trimmed().isEmpty())
        mail.recipient = QStringLiteral("wpisz adres");
    return true;
}

void ItemActions::wyslij_mailem() {
    LinkMail mail;
    if (!compose_mail(mail))
        return;
    // When open_mail returns false, the user is offered the links on the clipboard; the mail text
    // itself is not copied.
    if (window_.launcher().open_mail(mailto_url(mail)))
        return;
    if (window_.prompter().ask_yes_no(
            &window_, QStringLiteral("Newsvane"),
            QStringLiteral("Nie znaleziono programu pocztowego.\nCzy skopiować link do schowka?")))
        QGuiApplication::clipboard()->setText(mail.links);
}

void ItemActions::wyczysc_lowce() {
    // The flags are cleared in the database, and kanalTreeClick follows.
    clear_hunter_flags(window_.db());
    window_.kanalTreeClick();
}

} // namespace newsvane
