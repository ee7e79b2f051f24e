#pragma once

#include <QStringList>

// The start of the reader before its window exists.
namespace newsvane {

// The hand-over of a second start: a non-blank first argument is written,
// unchanged, as the only line of tmp/adr.tmp (ended by CR LF), and the
// running reader gets message 2029. Without an argument nothing is sent.
// True when a message was delivered.
bool hand_over_to_running_reader(const QStringList& arguments);

// The other half of a second start: the running reader gets message 2030,
// which shows, raises and activates its window wherever it was (hidden in the
// tray or minimised). True when the message was delivered.
bool show_running_reader();

// True when another reader runs (this process counts as one).
bool another_reader_runs();

} // namespace newsvane
