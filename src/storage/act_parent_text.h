#pragma once

#include <QString>

namespace newsvane {

// The selected tree node and its parent, handed to the dialogs that create
// rows; empty texts and 0 ids when there is no parent.
struct TActParentText {
    QString parent_text;
    QString selected_text;
    int parent_id = 0;
    int selected_id = 0;
};

} // namespace newsvane
