#pragma once

#include <QString>

// Addresses of the maker's server and of the reachability hosts, kept in the
// `serwer` section of sys.ini. All default to empty: an empty address means
// "contact nothing" (no counter request, no version check, the local banner
// and start page, no catalog refresh; for the hosts, the system's own view of
// the network decides). A default installation thus talks only to the user's
// own feeds.
namespace newsvane {

enum class ServerAddress {
    Catalog,      // catalog document
    Version,      // version text
    Installer,    // installer download
    Banner,       // banner page of the reader and the browser program
    StartPage,    // start page
    UsageCounter, // usage counter request
    LinkCounter,  // link counter request
    WebSite,      // product web site
    Contact,      // contact page
    PingHost1,    // first reachability host
    PingHost2,    // second reachability host
};

// The sys.ini key of each address.
QString server_address_key(ServerAddress which);

// The address as set in sys.ini, trimmed; empty when not set.
QString server_address(ServerAddress which);

// Where the start page lies on the maker's server.
inline constexpr char kStartPagePath[] = "/reklamarss/start/start.html";

// A page of the maker's server: the server's address without its trailing
// slashes, then path; empty when no server is set.
QString maker_page(ServerAddress which, const char* path);

// The page "Wyszukaj" opens (ustawienia/stronawyszukiwania), a web search
// when the setting is empty.
inline constexpr char kDefaultSearchPage[] = "https://duckduckgo.com/?kl=pl-pl";
QString search_page_address();

} // namespace newsvane
