#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QWebEngineView;
class QWidget;

namespace newsvane {
class PageView;
}

// The display pane ("Opis"): the rendered display document, the start page,
// and which links leave the pane for the browser program.
namespace newsvane {

// True for the display document and its rendered page.
bool is_display_document(const QUrl& url);

// What the tree tells the link rules.
struct DisplayContext {
    bool tree_has_nodes = false;
    int selected_id = 0; // the selected node's kanal_id, 0 for none
};

// True when a navigation of the pane from location (whose document has
// title) to target is a link that opens outside the reader instead.
bool opens_outside(const DisplayContext& context, const QString& title, const QUrl& location,
                   const QUrl& target);

// The page of the display pane: applies the link rules and refuses every new
// window.
class DisplayPage : public QWebEnginePage {
    Q_OBJECT
  public:
    using ContextSource = std::function<DisplayContext()>;
    using Opener = std::function<void(const QUrl&)>;
    DisplayPage(ContextSource context, Opener open_outside, QObject* parent = nullptr);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

  private:
    ContextSource context_;
    // The address of the document the pane shows, set when a load completes.
    QUrl location_;
    Opener open_outside_;
};

// Renders tmp/tmpdsp.xml through the stylesheet into tmp/tmpdsp.html and
// shows that page, reloaded from disk; when rendering fails the pane is given
// the document itself.
void show_display_document(PageView* pane);

// A print preview of what the view or the pane shows, with no printer prompt
// first. A null view has nothing to print.
void print_preview(QWebEngineView* view, QWidget* parent);
void print_preview(PageView* pane, QWidget* parent);

} // namespace newsvane
