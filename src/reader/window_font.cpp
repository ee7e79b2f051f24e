/*
 * Gives the reader's windows one font: Verdana at 8 pt, with DejaVu Sans as the next family to
 * try.
 */
#include "reader/window_font.h"

#include <QStringList>
#include <QWidget>

namespace newsvane {

QFont window_font() {
    QFont font;
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    return font;
}

void apply_window_font(QWidget* widget) {
    widget->setFont(window_font());
}

} // namespace newsvane
