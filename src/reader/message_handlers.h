#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace newsvane {

class MainWindow;
class WindowMessageReceiver;

// The reader's reactions to messages 2025 to 2029 from the other programs,
// and to a click on the tray balloon.
class MessageHandlers : public QObject {
    Q_OBJECT
  public:
    explicit MessageHandlers(MainWindow& window);

    void register_with(WindowMessageReceiver& receiver);

    void odbierzMsgPowiadomienie();
    void odbierzMsgNapis();
    void odbierzJestPolaczenie();
    void odbierzBrakPolaczenia();
    void odbierzUruchomKreator();
    void TrayBalloonClick();

    // The pause between showing the window and opening the newest channel.
    void set_balloon_pause_ms(int ms) { balloon_pause_ms_ = ms; }

  private:
    std::optional<int> setting(const char* key, int fallback);
    QString balloon_text();
    void announce_with_balloon();

    MainWindow& window_;
    int balloon_pause_ms_ = 300;
};

// The first line of tmp/adr.tmp; empty when the file holds none.
QString read_handover_address();

} // namespace newsvane
