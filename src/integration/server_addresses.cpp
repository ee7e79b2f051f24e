/*
 * Maps each ServerAddress to its key in the serwer section and builds page addresses from those
 * settings. Every call reads sys.ini anew through read_setting, so a changed address takes effect
 * on the next call.
 */
#include "integration/server_addresses.h"

#include "integration/settings_file.h"

namespace newsvane {

QString server_address_key(ServerAddress which) {
    switch (which) {
    case ServerAddress::Catalog:
        return QStringLiteral("katalog");
    case ServerAddress::Version:
        return QStringLiteral("wersja");
    case ServerAddress::Installer:
        return QStringLiteral("instalator");
    case ServerAddress::Banner:
        return QStringLiteral("baner");
    case ServerAddress::StartPage:
        return QStringLiteral("start");
    case ServerAddress::UsageCounter:
        return QStringLiteral("licznik");
    case ServerAddress::LinkCounter:
        return QStringLiteral("licznik_linkow");
    case ServerAddress::WebSite:
        return QStringLiteral("strona");
    case ServerAddress::Contact:
        return QStringLiteral("kontakt");
    case ServerAddress::PingHost1:
        return QStringLiteral("ping1");
    case ServerAddress::PingHost2:
        return QStringLiteral("ping2");
    }
    // Reached only for a value outside the listed enumerators; it gives an empty key.
    return {};
}

QString server_address(ServerAddress which) {
    return read_setting(QStringLiteral("serwer"), server_address_key(which)).trimmed();
}

QString maker_page(ServerAddress which, const char* path) {
    QString server = server_address(which);
    if (server.isEmpty())
        return {};
    while (server.endsWith(u'/'))
        server.chop(1);
    return server + QLatin1String(path);
}

QString search_page_address() {
    const QString page =
        read_setting(QStringLiteral("ustawienia"), QStringLiteral("stronawyszukiwania")).trimmed();
    // The value is trimmed, so a blank setting falls back too.
    return page.isEmpty() ? QString::fromLatin1(kDefaultSearchPage) : page;
}

} // namespace newsvane
