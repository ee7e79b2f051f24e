/*
 * Keeps both choice tables as function-local statics, built on the first call and then returned by
 * reference, and finds a retention entry by its day count.
 */
#include "integration/choice_tables.h"

namespace newsvane {

const QList<RetentionChoice>& retention_choices() {
    static const QList<RetentionChoice> choices = {
        {QStringLiteral("1 dzień "), 1}, {QStringLiteral("2 dni "), 2},
        {QStringLiteral("3 dni "), 3},   {QStringLiteral("4 dni "), 4},
        {QStringLiteral("5 dni "), 5},   {QStringLiteral("10 dni "), 10},
        {QStringLiteral("15 dni "), 15}, {QStringLiteral("30 dni "), 30},
        {QStringLiteral("45 dni "), 45}, {QStringLiteral("60 dni "), 60},
        {QStringLiteral("90 dni "), 90}, {QStringLiteral("120 dni "), 120},
        {QStringLiteral("1 rok "), 365},
    };
    return choices;
}

const QList<int>& interval_choices() {
    static const QList<int> choices = {1,  2,  3,  4,  5,  6,  7,  8,   9,  10,
                                       15, 20, 25, 30, 45, 60, 90, 120, 180};
    return choices;
}

// This is a linear search in table order, so 30 days gives 7 (the eighth entry), and a count not
// in the table, such as 7, gives -1.
int retention_index_of(int days) {
    const auto& choices = retention_choices();
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].days == days)
            return i;
    }
    return -1;
}

} // namespace newsvane
