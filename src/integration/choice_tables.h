#pragma once

#include <QList>
#include <QString>

// The choice tables of retention periods and update periods, shared by the
// channel properties, the channel wizard and the settings dialog.
namespace newsvane {

struct RetentionChoice {
    QString text; // as shown, with its trailing blank
    int days = 0;
};

// Thirteen periods from 1 day to 1 year.
const QList<RetentionChoice>& retention_choices();
// Nineteen update periods in minutes, 1 to 180.
const QList<int>& interval_choices();
// The entry selected by default in both boxes.
inline constexpr int kDefaultChoiceIndex = 7;

// The first entry whose day count is days, or -1.
int retention_index_of(int days);

} // namespace newsvane
