/*
 * setFamilies makes DejaVu Sans the fallback where Verdana is not installed, and the size is 8
 * points either way.
 */
#include "reader/form_style.h"

#include <QStringList>
#include <QWidget>

namespace newsvane {

QFont form_font() {
    QFont font;
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    return font;
}

void apply_form_font(QWidget* widget) {
    widget->setFont(form_font());
}

} // namespace newsvane
