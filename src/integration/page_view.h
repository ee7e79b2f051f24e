#pragma once

#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

class QWebEngineView;

// A pane for the programs' own pages and the maker's: local files are drawn by
// a text browser, so that showing them starts no web-engine process; a web
// view is created only when a web page must be shown, and let go when the
// pane returns to a local page.
namespace newsvane {

// The text browser of a PageView: draws local files only. Resources that do
// not lie on this machine (a remote image, a style sheet on a server) are
// never fetched, and links are left to the owner.
class LocalDocumentView : public QTextBrowser {
    Q_OBJECT
  public:
    explicit LocalDocumentView(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

class PageView : public QStackedWidget {
    Q_OBJECT
  public:
    // Decides a link followed in a local page; true when it was dealt with
    // elsewhere, false to show the target in this pane.
    using LinkRule = std::function<bool(const QUrl& target)>;
    // Sets up the web view once, when it is created.
    using WebViewSetup = std::function<void(QWebEngineView*)>;

    explicit PageView(QWidget* parent = nullptr);

    void set_link_rule(LinkRule rule) { link_rule_ = std::move(rule); }
    void set_web_view_setup(WebViewSetup setup) { web_view_setup_ = std::move(setup); }

    // Shows a local file in the text browser, reloaded from disk; any other
    // address in the web view. loadStarted and loadFinished follow, as for a
    // web view, after the call returns.
    void load(const QUrl& url);
    void stop();

    // The address and the document title of what the pane shows.
    QUrl url() const;
    QString title() const;

    LocalDocumentView* text_view() const { return text_; }
    // Null while no web page is shown.
    QWebEngineView* web_view() const { return web_; }
    // True while the web view is the one shown.
    bool shows_web_page() const;

  signals:
    void loadStarted();
    void loadFinished(bool ok);

  private:
    void show_local(const QUrl& url);
    void create_web_view();
    void drop_web_view();
    void follow_link(const QUrl& link);

    LocalDocumentView* text_ = nullptr;
    QWebEngineView* web_ = nullptr;
    LinkRule link_rule_;
    WebViewSetup web_view_setup_;
};

} // namespace newsvane
