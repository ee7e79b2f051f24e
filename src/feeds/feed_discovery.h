#pragma once

#include "feeds/download.h"

#include <QString>
#include <QStringList>

#include <functional>

// Finding the feeds behind an address the user typed: the address itself when
// it is a feed, otherwise the feed links of the page it names, each one kept
// only when it downloads as a feed.

// Work files in tmp/: the typed address fetched as a possible feed (and each
// candidate in turn), and the typed address fetched as a page.
inline constexpr char kDiscoveryFeedFile[] = "gugu.tmp";
inline constexpr char kDiscoveryPageFile[] = "webtmp.tmp";

// The lines of a text file, each trimmed, blank lines left out. An unreadable
// file gives an empty list; read_error is set when reading broke off midway.
QStringList wczytaj_plik_do_listy(const QString& path, bool* read_error = nullptr);

// The candidate feed addresses of an HTML page, absolute, each listed once:
// first the link elements whose rel holds "alternate" and whose type is an
// RSS, RDF or Atom type, then the anchors whose href mentions ".xml", "rss" or
// "atom". Relative addresses resolve against the base element declared before
// them, or else against page_address.
QStringList find_feed_links_in_html(const QByteArray& html, const QString& page_address);

// The href of a candidate as the search takes it: a value whose text after its
// first "=" is an absolute http(s) address (a redirect script's parameter)
// gives that address.
QString href_value(const QString& href);

// What the search shows and how it waits; every member may stay empty.
struct FeedSearchView {
    std::function<void(const QString&)> status;             // status bar text
    std::function<void(const QString&)> append_status;      // appended to it
    std::function<void(int line, const QString&)> opis;     // description line 2 or 3
    std::function<void(int line, const QString&)> add_opis; // appended to that line
    std::function<void(int minimum, int maximum, int value)> progress;
    std::function<void(const QString&)> message; // a message box
    // Runs blocking work (a download, a feed test); false when the search was
    // cancelled meanwhile, in which case the work may still be running (its
    // runner waits for it later): it owns everything it touches. Once it has
    // returned false, the search starts no more work. Empty: the work runs
    // directly.
    std::function<bool(const std::function<void()>&)> run_blocking;
    // Given to every download of the search: the one in progress ends at once
    // when it is set, as on a cancel.
    AbortFlag abort;
};

enum class FeedSearchOutcome {
    typed_feed, // the typed address is itself a feed
    page,       // the page was searched (accepted may be empty)
    unreadable, // no page to search: a bad address, no answer, an error status, an empty page
    cancelled,  // run_blocking reported a cancel
};

struct FeedSearchResult {
    FeedSearchOutcome outcome = FeedSearchOutcome::page;
    QStringList accepted;    // the addresses that load as feeds, in page order
    DownloadFailure failure; // why the typed address gave nothing, when known
};

// True when the document starts (past its declaration and comments) as an
// HTML page: a page without feed links, rather than a document that is no feed.
bool looks_like_web_page(const QByteArray& document);

// The search the channel wizard runs for a typed address: downloads, finds the
// candidates, tests each by downloading it and reading it as a feed. An
// address counts as a feed when the feed reader the fetcher uses finds a
// channel in it. A failure shows its reason (bad address, no connection,
// HTTP status, not a feed ...) with the address in a message.
FeedSearchResult search_feed_addresses(const QString& typed_address,
                                       const FeedSearchView& view = {});
