/*
 * Searches from a typed address for feed addresses. The address is first tried as a feed, with the
 * program's own client and then the second attempt. Otherwise its page is downloaded and parsed
 * with libxml2's HTML parser. Feed-typed link elements and then anchors whose href mentions a feed
 * are collected, and each candidate is checked by downloading it. Every download runs inside the
 * view's optional run_blocking, whose false answer turns the search into a cancel. Outcomes travel
 * through shared Fetched objects, so work that outlives a cancelled search writes only to memory
 * it co-owns.
 */
#include "feeds/feed_discovery.h"

#include "feeds/download.h"
#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/polish_language.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <libxml/HTMLparser.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

struct HtmlDocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// An absent attribute and one of only blanks both give an empty string; the libxml copy is freed
// before returning.
QString html_attribute(const xmlNode* node, const char* name) {
    // The HTML parser lower-cases attribute names and decodes entities.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value)).trimmed();
    xmlFree(value);
    return text;
}

bool element_named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Parameters after ';' are dropped and case is ignored, so "Application/RSS+XML; charset=utf-8"
// matches.
bool is_feed_type(QString type) {
    type = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type == QLatin1String("application/rss+xml") ||
           type == QLatin1String("application/atom+xml") ||
           type == QLatin1String("application/rdf+xml");
}

// rel is a blank-separated word list, so "alternate stylesheet" holds it too, and so does
// "ALTERNATE".
bool rel_holds_alternate(const QString& rel) {
    const QStringList words =
        rel.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words)
        if (word.compare(QLatin1String("alternate"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A loose substring test used only for anchors: "news.xml", "/feeds/atom/" and "rssfeed.php" all
// count.
bool mentions_feed(const QString& href) {
    return href.contains(QLatin1String(".xml"), Qt::CaseInsensitive) ||
           href.contains(QLatin1String("rss"), Qt::CaseInsensitive) ||
           href.contains(QLatin1String("atom"), Qt::CaseInsensitive);
}

// Walks the page in document order, collecting link and anchor candidates
// resolved against the base in force where each stands.
class PageWalker {
  public:
    // Until a base element is met, hrefs resolve against the page address itself.
    explicit PageWalker(const QString& page_address) : base_(QUrl(page_address.trimmed())) {}

    // Depth-first in document order, so a base element in head applies to every later link, while
    // links before it keep the page address.
    void walk(const xmlNode* node) {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            visit(node);
            walk(node->children);
        }
    }

    // Link candidates come first and then the anchors not already among them, so the feeds the
    // page declares are checked before guesses.
    QStringList candidates() const {
        QStringList all = links_;
        for (const QString& anchor : anchors_)
            if (!all.contains(anchor))
                all.append(anchor);
        return all;
    }

  private:
    void visit(const xmlNode* node) {
        // Only the first base with a non-empty href counts, and it is resolved against the page
        // address, so a relative base works.
        if (element_named(node, "base") && !base_declared_) {
            const QString href = html_attribute(node, "href");
            if (!href.isEmpty()) {
                base_ = base_.resolved(QUrl(href));
                base_declared_ = true;
            }
        } else if (element_named(node, "link")) {
            if (rel_holds_alternate(html_attribute(node, "rel")) &&
                is_feed_type(html_attribute(node, "type")))
                add(links_, html_attribute(node, "href"));
        } else if (element_named(node, "a")) {
            const QString href = html_attribute(node, "href");
            if (mentions_feed(href))
                add(anchors_, href);
        }
    }

    void add(QStringList& list, const QString& href) {
        if (href.isEmpty())
            return;
        // href_value first unwraps a target that follows '='. Only http and https results are
        // kept, and each list holds a fully encoded address once.
        const QUrl url = base_.resolved(QUrl(href_value(href)));
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return;
        const QString address = url.toString(QUrl::FullyEncoded);
        if (!list.contains(address))
            list.append(address);
    }

    QUrl base_;
    bool base_declared_ = false;
    QStringList links_;
    QStringList anchors_;
};

// Any family other than none counts, whatever items the file gives.
bool reads_as_feed(const QString& path) {
    QList<TItem> items;
    TChannel channel;
    return parse_feed_file(path, items, channel) != FeedFamily::none;
}

QString tmp_path(const char* name) {
    return QDir(newsvane::tmp_folder()).filePath(QLatin1String(name));
}

// The first markup of a document, past a byte-order mark, blanks, the XML
// declaration, processing instructions and comments.
QByteArray first_markup(const QByteArray& text) {
    qsizetype at = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < text.size()) {
        const char c = text.at(at);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        // Example: a byte-order mark, "<?xml version=\"1.0\"?>", a newline and "<!-- x -->" before
        // "<!DOCTYPE HTML>" leave "<!doctype html>". A doctype is not skipped, so the caller sees
        // it.
        const char* end_mark = text.mid(at, 4) == "<!--" ? "-->"
                               : text.mid(at, 2) == "<?" ? "?>"
                                                         : nullptr;
        if (end_mark == nullptr)
            break;
        const qsizetype end = text.indexOf(end_mark, at);
        // An unterminated comment or processing instruction gives an empty result, so such a
        // document never looks like a page.
        if (end < 0)
            return {};
        at = end + qsizetype(qstrlen(end_mark));
    }
    // Lower-cased so callers compare with lower-case prefixes.
    return text.mid(at, 64).toLower();
}

// The search with its view; every call on the view is optional.
class FeedSearch {
  public:
    // view_ is only a reference, so the view must outlive the search. Its abort flag goes into the
    // options of every download.
    explicit FeedSearch(const FeedSearchView& view) : view_(view) { options_.abort = view.abort; }

    FeedSearchResult run(const QString& typed_address);

  private:
    // With no run_blocking the work runs here and counts as done. Otherwise the view's answer is
    // taken; false means a cancel, after which every caller returns nullopt or cancelled.
    bool blocking(const std::function<void()>& work) {
        if (!view_.run_blocking) {
            work();
            return true;
        }
        return view_.run_blocking(work);
    }
    void status(const QString& text) {
        if (view_.status)
            view_.status(text);
    }
    void append_status(const QString& text) {
        if (view_.append_status)
            view_.append_status(text);
    }
    void opis(int line, const QString& text) {
        if (view_.opis)
            view_.opis(line, text);
    }
    void add_opis(int line, const QString& text) {
        if (view_.add_opis)
            view_.add_opis(line, text);
    }
    void progress(int minimum, int maximum, int value) {
        if (view_.progress)
            view_.progress(minimum, maximum, value);
    }
    void message(const QString& text) {
        if (view_.message)
            view_.message(text);
    }

    std::optional<bool> typed_address_is_feed(const QString& address, DownloadFailure& why);
    std::optional<bool> candidate_is_feed(const QString& address);
    void report(const DownloadFailure& why, const QString& address);

    const FeedSearchView& view_;
    DownloadOptions options_; // every download's: the defaults and the view's abort flag
};

// The download's outcome, owned by the work: a cancelled search may return
// before the work ends.
struct Fetched {
    // Atomic because the work may write it on another thread while the search reads it.
    std::atomic_bool feed = false;
    DownloadFailure why;
};

// First the program's own client, then, when that gives no feed, the second
// attempt; why tells the last failure (none when a document came that is no
// feed). An address that cannot be parsed is not tried a second time.
std::optional<bool> FeedSearch::typed_address_is_feed(const QString& address,
                                                      DownloadFailure& why) {
    // The two downloads are two steps, so a cancel between them stops the second.
    auto fetched = std::make_shared<Fetched>();
    // The lambda captures copies and the shared Fetched, never this, so work that ends after a
    // cancelled search touches nothing freed.
    if (!blocking([address, fetched, options = options_] {
            fetched->feed = download_to_tmp(address, QLatin1String(kDiscoveryFeedFile), options,
                                            &fetched->why) &&
                            reads_as_feed(tmp_path(kDiscoveryFeedFile));
        }))
        return std::nullopt;
    // A feed, or an address that cannot be parsed, ends the check here. A failed download, or a
    // document that is no feed, goes on to the second attempt.
    if (fetched->feed || fetched->why.problem == DownloadProblem::bad_address) {
        why = fetched->why;
        return fetched->feed.load();
    }
    if (!blocking([address, fetched, options = options_] {
            fetched->feed = download_second_attempt(address, QLatin1String(kDiscoveryFeedFile),
                                                    options, &fetched->why) &&
                            reads_as_feed(tmp_path(kDiscoveryFeedFile));
        }))
        return std::nullopt;
    // why now describes only the second attempt; the first failure is dropped.
    why = fetched->why;
    return fetched->feed.load();
}

std::optional<bool> FeedSearch::candidate_is_feed(const QString& address) {
    auto fetched = std::make_shared<Fetched>();
    const bool done = blocking([address, fetched, options = options_] {
        const QString file = QLatin1String(kDiscoveryFeedFile);
        // A first download that fails gives false with no second attempt. Only a document that
        // came but reads as no feed gets one.
        if (!download_to_tmp(address, file, options))
            return;
        fetched->feed = reads_as_feed(tmp_path(kDiscoveryFeedFile)) ||
                        (download_second_attempt(address, file, options) &&
                         reads_as_feed(tmp_path(kDiscoveryFeedFile)));
    });
    if (!done)
        return std::nullopt;
    return fetched->feed.load();
}

// A message box with the reason and the address it concerns.
void FeedSearch::report(const DownloadFailure& why, const QString& address) {
    // For example, an HTTP 404 gives the 404 sentence, a newline, and then the trimmed address.
    message(failure_text(why) + QLatin1Char('\n') + address.trimmed());
}

FeedSearchResult FeedSearch::run(const QString& typed_address) {
    FeedSearchResult result;
    // Deleted first so that a page download failing with no recorded problem, such as a failed
    // rename, leaves no earlier page for the reading below.
    QFile::remove(tmp_path(kDiscoveryPageFile));
    progress(0, 100, 0);
    DownloadFailure typed_failure;
    const std::optional<bool> feed = typed_address_is_feed(typed_address, typed_failure);
    if (!feed)
        return {FeedSearchOutcome::cancelled, {}, {}};
    // The typed address itself is the only result, and no page is searched.
    if (*feed)
        return {FeedSearchOutcome::typed_feed, {typed_address}, {}};
    if (typed_failure.problem == DownloadProblem::bad_address) {
        report(typed_failure, typed_address);
        return {FeedSearchOutcome::unreadable, {}, typed_failure};
    }

    status(QStringLiteral("Wczytuję plik"));
    DownloadOptions page_options = options_;
    page_options.max_bytes = kPageSizeLimit; // the whole page is read into memory
    auto page_failure = std::make_shared<DownloadFailure>();
    // The page is fetched directly with the second-attempt options (browser User-Agent,
    // environment proxy), without trying the program's own client first.
    if (!blocking([typed_address, options = page_options, page_failure] {
            download_second_attempt(typed_address, QLatin1String(kDiscoveryPageFile), options,
                                    page_failure.get());
        }))
        return {FeedSearchOutcome::cancelled, {}, {}};
    progress(0, 100, 50);
    if (page_failure->failed()) {
        progress(0, 100, 0);
        report(*page_failure, typed_address);
        return {FeedSearchOutcome::unreadable, {}, *page_failure};
    }
    bool read_error = false;
    // The lines serve only for the count shown and the empty check. The links are searched in the
    // raw bytes, which are read again below.
    const QStringList lines = wczytaj_plik_do_listy(tmp_path(kDiscoveryPageFile), &read_error);
    // Only reported; the lines read before the break are still used.
    if (read_error)
        message(QStringLiteral(" Uszkodzona dyskietka!"));
    if (lines.isEmpty()) {
        message(QStringLiteral("Nie udało się wczytać pliku"));
        progress(0, 100, 0);
        return {FeedSearchOutcome::unreadable, {}, {}};
    }

    progress(0, 100, 100);
    status(QStringLiteral("Przeszukuję plik"));
    opis(2, QStringLiteral("Linii w pliku:") + QString::number(lines.size()));
    QFile page(tmp_path(kDiscoveryPageFile));
    const QByteArray html = page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
    const QStringList found = find_feed_links_in_html(html, typed_address);
    // The line count serves as the range and is set full at once, because the link search is a
    // single step.
    progress(0, int(lines.size()), int(lines.size()));
    add_opis(2, QStringLiteral(" Ogółem adresów:") + QString::number(found.size()));
    if (found.isEmpty()) {
        // An empty list from a document that starts like HTML means a page without feed links:
        // only a message, and result.failure stays none. Anything else is reported as not a feed.
        if (looks_like_web_page(html)) {
            message(QStringLiteral("Nie znaleziono linków"));
            return result;
        }
        // Neither a feed nor a page that could point to one.
        result.failure = {DownloadProblem::not_a_feed, 0, {}};
        report(result.failure, typed_address);
        return result;
    }

    status(QStringLiteral("Znaleziono ") +
           newsvane::polish_count(found.size(), QStringLiteral("link"), QStringLiteral("linki"),
                                  QStringLiteral("linków")));
    progress(0, int(found.size()), 0);
    for (int i = 0; i < found.size(); ++i) {
        opis(3, QStringLiteral("Sprawdzam adres: ") + found.at(i));
        const std::optional<bool> valid = candidate_is_feed(found.at(i));
        // A cancel keeps the addresses accepted so far.
        if (!valid)
            return {FeedSearchOutcome::cancelled, result.accepted, {}};
        if (*valid)
            result.accepted.append(found.at(i));
        else
            append_status(QStringLiteral(" Błąd"));
        // Set after each check to the zero-based index, so the bar reaches full only after the
        // loop.
        progress(0, int(found.size()), i);
    }
    progress(0, int(found.size()), int(found.size()));
    opis(3, QString());
    add_opis(2, QStringLiteral(" Prawidłowych adresów:") + QString::number(result.accepted.size()));
    if (result.accepted.isEmpty())
        message(
            QStringLiteral("Żaden ze znalezionych linków nie prowadzi do kanału RSS ani Atom."));
    return result;
}

} // namespace

// A file that cannot be opened gives an empty list with read_error false. Lines are trimmed and
// blank ones dropped, so the count shown is of non-blank lines.
QStringList wczytaj_plik_do_listy(const QString& path, bool* read_error) {
    if (read_error != nullptr)
        *read_error = false;
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    // Checked after the loop: corrupt text or a device error sets the flag, and the lines gathered
    // until then are still returned.
    if (stream.status() == QTextStream::ReadCorruptData || file.error() != QFile::NoError) {
        qCDebug(lcFeeds) << "page file broke off:" << path << file.errorString();
        if (read_error != nullptr)
            *read_error = true;
    }
    return lines;
}

QString href_value(const QString& href) {
    const qsizetype equals = href.indexOf(QLatin1Char('='));
    if (equals < 0)
        return href;
    const QString rest = href.mid(equals + 1).trimmed();
    if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return rest;
    return href;
}

QStringList find_feed_links_in_html(const QByteArray& html, const QString& page_address) {
    // Blank input gives no candidates without parsing.
    if (html.trimmed().isEmpty())
        return {};
    // No network access, parse errors and warnings silenced, and recovery so that broken markup
    // still yields a tree.
    const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_RECOVER | HTML_PARSE_COMPACT;
    std::unique_ptr<xmlDoc, HtmlDocumentFree> doc(
        htmlReadMemory(html.constData(), int(html.size()), nullptr, nullptr, options));
    if (!doc) {
        qCDebug(lcFeeds) << "page not readable as HTML";
        return {};
    }
    PageWalker walker(page_address);
    walker.walk(xmlDocGetRootElement(doc.get()));
    return walker.candidates();
}

// Case does not matter because first_markup lower-cases; a document that starts with an XML
// declaration and a feed root gives false.
bool looks_like_web_page(const QByteArray& document) {
    const QByteArray start = first_markup(document);
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

// The FeedSearch lives only for this call, so its reference to the view stays valid while it runs.
FeedSearchResult search_feed_addresses(const QString& typed_address, const FeedSearchView& view) {
    return FeedSearch(view).run(typed_address);
}
