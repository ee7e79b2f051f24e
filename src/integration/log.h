#pragma once

#include <QLoggingCategory>

// Errors the system swallows by design are written here; all categories are
// off unless QT_LOGGING_RULES turns them on ("newsvane.*=true").
Q_DECLARE_LOGGING_CATEGORY(lcIntegration)
Q_DECLARE_LOGGING_CATEGORY(lcFeeds)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcFetcher)
Q_DECLARE_LOGGING_CATEGORY(lcReader)
