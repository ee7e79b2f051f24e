/*
 * Wraps the tray icon: the constructor wires the two menu actions, icon clicks and balloon clicks
 * to the class's signals, and connects a timer that steps through the frames. set_frames must come
 * before activate, which starts the timer only when there is more than one frame to cycle.
 */
#include "reader/tray.h"

#include <QAction>

namespace newsvane {

namespace {
constexpr int kFrameMs = 400;
}

Tray::Tray(QObject* parent) : QObject(parent) {
    zakoncz_ = menu_.addAction(QStringLiteral("Zakończ"));
    pokaz_ = menu_.addAction(QStringLiteral("Pokaż"));
    connect(zakoncz_, &QAction::triggered, this, &Tray::quit_requested);
    connect(pokaz_, &QAction::triggered, this, &Tray::show_requested);
    icon_.setContextMenu(&menu_);
    icon_.setToolTip(QStringLiteral("Newsvane"));
    connect(&icon_, &QSystemTrayIcon::activated, this, &Tray::activated);
    connect(&icon_, &QSystemTrayIcon::messageClicked, this, &Tray::balloon_clicked);
    animation_.setInterval(kFrameMs);
    connect(&animation_, &QTimer::timeout, this, &Tray::next_frame);
}

void Tray::set_frames(const ImageList& frames, const QIcon& fallback) {
    frames_ = frames;
    // With no frames given, a non-null fallback becomes the single frame.
    if (frames_.isEmpty() && !fallback.isNull())
        frames_.append(fallback);
    set_frame(0);
}

void Tray::activate() {
    icon_.show();
    if (frames_.size() > 1)
        animation_.start();
}

void Tray::set_frame(int index) {
    if (frames_.isEmpty())
        return;
    // Wraps past the end: with 3 frames, next_frame from frame 2 shows frame 0.
    frame_ = index % frames_.size();
    icon_.setIcon(frames_[frame_]);
}

void Tray::next_frame() {
    set_frame(frame_ + 1);
}

void Tray::show_balloon(const QString& title, const QString& text, int milliseconds) {
    balloon_title_ = title;
    balloon_text_ = text;
    icon_.showMessage(title, text, QSystemTrayIcon::Information, milliseconds);
}

bool Tray::available() const {
    return forced_available_.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void Tray::activated(QSystemTrayIcon::ActivationReason reason) {
    // A single click (Trigger) counts as a double click too.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        emit double_clicked();
}

} // namespace newsvane
