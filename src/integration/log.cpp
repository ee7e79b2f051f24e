#include "integration/log.h"

Q_LOGGING_CATEGORY(lcIntegration, "newsvane.integration", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFeeds, "newsvane.feeds", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStorage, "newsvane.storage", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFetcher, "newsvane.fetcher", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcReader, "newsvane.reader", QtCriticalMsg)
