#pragma once

#include <functional>

// Blocking work (downloads, feed parsing) run off the window thread while the
// window keeps processing events.
namespace newsvane {

// Runs work and reports whether it ran to its end; false when it was cancelled.
using BlockingRunner = std::function<bool(const std::function<void()>& work)>;

// Runs work on a thread of its own and lets the event loop run until the work
// is done (true) or cancelled() turns true (false at once; the work then
// finishes on its own and must own whatever it touches).
bool run_while_responsive(const std::function<void()>& work,
                          const std::function<bool()>& cancelled = {});

// The runner of run_while_responsive with that cancel test.
BlockingRunner responsive_runner(std::function<bool()> cancelled = {});

} // namespace newsvane
