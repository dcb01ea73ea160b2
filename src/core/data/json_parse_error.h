#pragma once

#include "core/base/station_exception.h"

#include <QString>


/// The one failure of every record parser: a key missing or mistyped, an unknown word, a bad date-time.
/// The text names the record and the key, e.g. `ProductBox: key "weight" missing`.
class JsonParseError : public StationException
{
public:
    explicit JsonParseError(const QString &message);

};
