#include "core/platform/log_categories.h"

// Info and above stay on, as for any Qt category; debug waits for a logging rule.
Q_LOGGING_CATEGORY(lcNet, "quillon.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBus, "quillon.bus", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "quillon.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPrint, "quillon.print", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScan, "quillon.scan", QtInfoMsg)
