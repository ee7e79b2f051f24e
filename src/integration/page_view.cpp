#include "integration/page_view.h"

#include <QFile>
#include <QMetaObject>
#include <QWebEngineView>

namespace newsvane {

LocalDocumentView::LocalDocumentView(QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    // The pages set their own margins, as they do in a web view.
    document()->setDocumentMargin(0);
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant LocalDocumentView::loadResource(int type, const QUrl& name) {
    const QUrl resolved = source().resolved(name);
    if (!resolved.isLocalFile() && !resolved.scheme().isEmpty())
        return {};
    return QTextBrowser::loadResource(type, name);
}

PageView::PageView(QWidget* parent) : QStackedWidget(parent), text_(new LocalDocumentView(this)) {
    addWidget(text_);
    connect(text_, &QTextBrowser::anchorClicked, this, &PageView::follow_link);
}

void PageView::load(const QUrl& url) {
    if (url.isLocalFile()) {
        show_local(url);
        return;
    }
    if (!web_)
        create_web_view();
    setCurrentWidget(web_);
    web_->load(url);
}

void PageView::show_local(const QUrl& url) {
    drop_web_view();
    setCurrentWidget(text_);
    // The same address again is read anew: the display document is rewritten
    // in place between two showings.
    if (text_->source() == url)
        text_->reload();
    else
        text_->setSource(url);
    text_->clearHistory();
    const bool ok = QFile::exists(url.toLocalFile());
    // A web view reports its loads after the call returns; so does this pane,
    // so that its owners see both kinds alike.
    // A load asked for meanwhile makes this one's report stale.
    QMetaObject::invokeMethod(
        this,
        [this, ok, url] {
            if (currentWidget() != text_ || text_->source() != url)
                return;
            emit loadStarted();
            emit loadFinished(ok);
        },
        Qt::QueuedConnection);
}

void PageView::stop() {
    if (web_)
        web_->stop();
}

QUrl PageView::url() const {
    return shows_web_page() ? web_->url() : text_->source();
}

QString PageView::title() const {
    return shows_web_page() ? web_->title() : text_->documentTitle();
}

bool PageView::shows_web_page() const {
    return web_ && currentWidget() == web_;
}

void PageView::create_web_view() {
    web_ = new QWebEngineView(this);
    addWidget(web_);
    if (web_view_setup_)
        web_view_setup_(web_);
    connect(web_, &QWebEngineView::loadStarted, this, [this] {
        if (shows_web_page())
            emit loadStarted();
    });
    connect(web_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (shows_web_page())
            emit loadFinished(ok);
    });
}

// A web view no longer shown is let go, and with it its page and its late
// signals; the next web page creates a new one.
void PageView::drop_web_view() {
    if (!web_)
        return;
    web_->disconnect(this);
    web_->stop();
    web_->hide();
    web_->deleteLater();
    web_ = nullptr;
}

void PageView::follow_link(const QUrl& link) {
    const QUrl target = text_->source().resolved(link);
    if (link_rule_ && link_rule_(target))
        return;
    load(target);
}

} // namespace newsvane
