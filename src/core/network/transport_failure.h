#pragma once

#include "core/base/station_exception.h"

class QNetworkReply;

/// The failure of a reply that got no answer, in words that name the address that did not answer:
/// Qt's own ("Connection closed", "Operation canceled") do not say which service failed.
StationException transportFailure(const QNetworkReply &reply, const QString &shownAddress);
