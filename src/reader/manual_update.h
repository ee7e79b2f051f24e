#pragma once

#include "feeds/download_failure.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QWidget;

// Fetching channels on the user's command, in the reader's own process:
// "Pobierz Newsy" for the selected channel and "Pobierz" for every visible one.
namespace newsvane {

class Prompter;
class QueryModule;
struct TKanalTree;
class WatchedDownloads;

// The label and the two bars under the channel tree.
struct UpdateProgress {
    QLabel* label = nullptr;
    QProgressBar* channel = nullptr; // the current channel, 0 to 100
    QProgressBar* overall = nullptr; // channels done, 0 to the number of channels
};

inline constexpr char kUpdatingChannelsText[] = "Uaktualniam kanały";
inline constexpr std::chrono::milliseconds kManualUpdatePause{3000};

// The message shown when storing a channel's items fails; %1 is the channel's
// name, %2 the error.
inline constexpr char kManualUpdateErrorText[] = "Błąd podczas pobierania kanału \"%1\":\n%2";

// The message of "Pobierz Newsy" on a channel whose download failed; %1 is
// the channel's name, %2 the reason.
inline constexpr char kDownloadFailedText[] = "Nie udało się pobrać kanału „%1”: %2";

class ManualUpdate {
  public:
    ManualUpdate(QueryModule& db, Prompter& prompter, QWidget* window);

    void set_progress(const UpdateProgress& progress) { progress_ = progress; }
    // Runs after every channel, as after a click in the channel tree.
    void set_refresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    // Runs once a channel's failed download is recorded, before any message.
    void set_failure_recorded(std::function<void()> recorded) {
        failure_recorded_ = std::move(recorded);
    }
    // The pause after every channel.
    void set_pause(std::chrono::milliseconds pause) { pause_ = pause; }
    std::chrono::milliseconds pause() const { return pause_; }
    // True while a command runs; a second command then does nothing.
    bool busy() const { return busy_; }

    // "Pobierz Newsy": the tree node id selected, or no value when nothing is.
    // A failed download is shown with its reason.
    void Odwie1Click(std::optional<int> selected_node_id);
    // "Pobierz": every visible channel, due or not, with the progress shown.
    // Up to "rownoleglepobieranie" feeds download at once, while the items
    // are stored channel after channel in list order.
    void uaktualnij_wszystkie_kanaly();
    // True when the channel was downloaded, parsed and stored with no error.
    bool uaktualnij_kanal2(const TKanalTree& node, const QString& file_name);

  private:
    enum class Outcome {
        updated, // downloaded, parsed and stored
        skipped, // no tb_channel row or a failed download: nothing changed
        failed,  // an error while storing; shown to the user
    };

    Outcome update_channel(const TKanalTree& node, const QString& file_name);
    Outcome finish_channel(const TKanalTree& node, int chnl_id, WatchedDownloads& downloads,
                           int index, const QString& file_name);
    // False when the file holds no feed.
    bool store_feed(const TKanalTree& node, int chnl_id, const QStringList& keywords,
                    const QString& file_name);
    void record_outcome(const TKanalTree& node, int chnl_id, const DownloadFailure& failure);
    void wait_pause();
    void set_channel_bar(int value);

    QueryModule& db_;
    Prompter& prompter_;
    QWidget* window_;
    UpdateProgress progress_;
    std::function<void()> refresh_;
    std::function<void()> failure_recorded_;
    std::chrono::milliseconds pause_ = kManualUpdatePause;
    bool busy_ = false;
    DownloadFailure last_failure_; // of the channel updated last
};

} // namespace newsvane
