/*
 * Decides what the display pane loads, which of its link clicks leave for outside, and how its
 * contents are printed. show_display_document renders tmpdsp.xml into tmpdsp.html and loads that
 * file, or the XML itself when rendering fails. DisplayPage records the address of each finished
 * load and consults opens_outside, with the tree context from its callback, before every
 * main-frame navigation. The print_preview overloads open a preview dialog whose paint callback
 * either waits on the web view's printing or prints the text view's document.
 */
#include "reader/display_pane.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/page_view.h"
#include "reader/display_document.h"
#include "settings/page_fallbacks.h"
#include "storage/tree_store.h"

#include <QDir>
#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBrowser>
#include <QWebEngineView>

#include <functional>

namespace newsvane {

namespace {

constexpr char kRenderedFile[] = "tmpdsp.html";

QString rendered_path() {
    return QDir(tmp_folder()).filePath(QString::fromLatin1(kRenderedFile));
}

// The view prints in the background; the preview waits for the pages.
void print_web_page(QWebEngineView* view, QPrinter* printer) {
    // The local loop keeps the paint callback from returning until printFinished fires, so the
    // preview receives finished pages while events keep being processed.
    QEventLoop loop;
    QObject::connect(view, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    view->print(printer);
    loop.exec();
}

void show_preview(QWidget* parent, const std::function<void(QPrinter*)>& paint) {
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, parent);
    // The printer and the dialog live on this stack frame; paintRequested fires only while exec
    // runs.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent, paint);
    preview.exec();
}

// Returns false when the file cannot be opened or the commit fails. The previous tmpdsp.html stays
// in place until a commit succeeds.
bool write_rendered(const QString& html) {
    QSaveFile file(rendered_path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(html.toUtf8());
    return file.commit();
}

} // namespace

bool is_display_document(const QUrl& url) {
    const QString name = url.fileName();
    // Only the file name counts, in any letter case and in any folder.
    return name.compare(QLatin1String("tmpdsp.xml"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String(kRenderedFile), Qt::CaseInsensitive) == 0;
}

bool opens_outside(const DisplayContext& context, const QString& title, const QUrl& location,
                   const QUrl& target) {
    if (!context.tree_has_nodes)
        return false;
    if (context.selected_id == kTreeStartId) {
        if (title != QLatin1String(kStartPageTitle))
            return false;
        if (!is_display_document(location))
            return true;
    }
    if (is_display_document(target))
        return false;
    return is_display_document(location);
}

DisplayPage::DisplayPage(ContextSource context, Opener open_outside, QObject* parent)
    : QWebEnginePage(parent), context_(std::move(context)), open_outside_(std::move(open_outside)) {
    // location_ changes only when a load finishes, so during a navigation it still holds the page
    // the click came from, which is what opens_outside compares.
    connect(this, &QWebEnginePage::loadFinished, this, [this] { location_ = url(); });
}

bool DisplayPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) {
    // Subframe loads are never sent outside.
    if (!main_frame)
        return true;
    // context_ is called on each main-frame request, so the rules see the tree as it is at the
    // moment of the click.
    if (!opens_outside(context_(), title(), location_, url))
        return true;
    open_outside_(url);
    // Returning false cancels the load, so the pane keeps its document while open_outside_
    // receives the address.
    return false;
}

QWebEnginePage* DisplayPage::createWindow(WebWindowType) {
    // Returning no page refuses the new window, so links that ask for one open nothing.
    return nullptr;
}

void show_display_document(PageView* pane) {
    // The pane is stopped before write_rendered replaces tmpdsp.html.
    pane->stop();
    const QString html = render_display_document(display_document_path());
    // An empty render result and a failed write both lead to loading the XML directly.
    if (!html.isEmpty() && write_rendered(html)) {
        pane->load(QUrl::fromLocalFile(rendered_path()));
        return;
    }
    qCDebug(lcReader) << "display document not rendered; shown as it is";
    pane->load(QUrl::fromLocalFile(display_document_path()));
}

void print_preview(QWebEngineView* view, QWidget* parent) {
    if (!view)
        return;
    // The view is captured as a raw pointer and used only while the preview's exec runs.
    show_preview(parent, [view](QPrinter* printer) { print_web_page(view, printer); });
}

void print_preview(PageView* pane, QWidget* parent) {
    if (!pane)
        return;
    show_preview(parent, [pane](QPrinter* printer) {
        // The choice is made on each paint request, so the preview follows whichever view the pane
        // shows at that moment.
        if (pane->shows_web_page())
            print_web_page(pane->web_view(), printer);
        else
            pane->text_view()->document()->print(printer);
    });
}

} // namespace newsvane
