#pragma once

#include <QFont>

class QWidget;

namespace newsvane {

// The font of the reader's windows: Verdana 8 pt, or the closest sans face.
QFont window_font();
void apply_window_font(QWidget* widget);

} // namespace newsvane
