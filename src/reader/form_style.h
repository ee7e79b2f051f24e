#pragma once

#include <QFont>

class QWidget;

namespace newsvane {

// The font of the reader's windows: Verdana 8 pt, or the closest sans face.
QFont form_font();
void apply_form_font(QWidget* widget);

} // namespace newsvane
