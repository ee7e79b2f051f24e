#pragma once

// How the channel wizard ended: with OK or not, and the first channel it
// added, which the reader's tree then shows.
namespace newsvane {

struct WizardResult {
    bool accepted = false;
    int new_channel = 0; // kanal_id; 0 when none was added
};

} // namespace newsvane
