#pragma once

#include "reader/icons.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <optional>

class QAction;

namespace newsvane {

// The tray icon: always present while the program runs, animated through the
// tray image list, with the menu "Zakończ" / "Pokaż" and tray balloons.
class Tray : public QObject {
    Q_OBJECT
  public:
    explicit Tray(QObject* parent = nullptr);

    void set_frames(const ImageList& frames, const QIcon& fallback);
    // Shows the icon and starts the animation.
    void activate();
    void set_frame(int index);
    int frame() const { return frame_; }

    void show_balloon(const QString& title, const QString& text, int milliseconds);
    QString last_balloon_title() const { return balloon_title_; }
    QString last_balloon_text() const { return balloon_text_; }

    // True when the desktop offers a notification area.
    bool available() const;
    // Overrides that answer, for desktops whose notification area Qt cannot see.
    void set_available(bool available) { forced_available_ = available; }
    QMenu* menu() { return &menu_; }
    QAction* quit_action() const { return zakoncz_; }
    QAction* show_action() const { return pokaz_; }
    QSystemTrayIcon& icon() { return icon_; }

  signals:
    void quit_requested();
    void show_requested();
    void double_clicked();
    void balloon_clicked();

  private:
    void next_frame();
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon icon_;
    QMenu menu_;
    QAction* zakoncz_ = nullptr;
    QAction* pokaz_ = nullptr;
    QTimer animation_;
    ImageList frames_;
    int frame_ = 0;
    QString balloon_title_;
    QString balloon_text_;
    std::optional<bool> forced_available_;
};

} // namespace newsvane
