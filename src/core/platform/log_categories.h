#pragma once

#include <QLoggingCategory>

// Local debug output for whoever sits at the station with a terminal, next to (never instead of)
// the remote log. All off by default; QT_LOGGING_RULES="quillon.*.debug=true" switches them on.
Q_DECLARE_LOGGING_CATEGORY(lcNet)   // "quillon.net": HTTP requests and answers
Q_DECLARE_LOGGING_CATEGORY(lcBus)   // "quillon.bus": broker connections and messages
Q_DECLARE_LOGGING_CATEGORY(lcStore) // "quillon.store": the program store in S3
Q_DECLARE_LOGGING_CATEGORY(lcPrint) // "quillon.print": print jobs handed to lpr
Q_DECLARE_LOGGING_CATEGORY(lcScan)  // "quillon.scan": codes read from the wedge scanner
