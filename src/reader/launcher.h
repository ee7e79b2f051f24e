#pragma once

#include <QString>
#include <QUrl>

// How the reader hands addresses to other programs: pages to the browser
// program (or the default browser), mail to the desktop's mail program. The
// window goes through one Launcher, so a test can see what would be opened.
namespace newsvane {

class Launcher {
  public:
    virtual ~Launcher() = default;
    // Opens an address outside the reader with a window title.
    virtual void open_page(const QString& address, const QString& caption);
    // Hands a mailto: address to the desktop's mail program; false when the
    // desktop names no program for mailto: or none took it.
    virtual bool open_mail(const QUrl& mailto);
};

// False when the desktop names no program for mailto: addresses (xdg-mime
// answers with nothing); true when it does or when it cannot be asked.
bool has_mail_program();

// The launcher of the running program; never null.
Launcher& default_launcher();

// The maker's line shown in the browser program beside the site's address.
inline constexpr char kMakerText[] = "Tarnwell - systemy informatyczne dla firm";

} // namespace newsvane
