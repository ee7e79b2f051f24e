#pragma once

#include "feeds/records.h"

#include <QStringList>

// The marks the fetcher gives a parsed item before it is stored, and the
// message that tells the reader a run is over.
namespace newsvane {

// item_lowca: 1 when the keyword list hits the raw title or description.
// item_nowy: with ignore_channel_setting 0 the channel's notification choice
// (kanal_powiadomienia 1) decides; with 1 every item is marked; any other
// value marks none.
void mark_item(TItem& item, const QStringList& keywords, int ignore_channel_setting,
               int channel_notifications);

// Sends message 2025 to the reader's window and waits until the reader has
// handled it; nothing happens when no reader listens.
void notify_reader();

} // namespace newsvane
