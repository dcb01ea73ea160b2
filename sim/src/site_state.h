#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

/// The whole shop floor the simulator serves: one data set per site for the
/// order-management servers, one per side-service location, the print
/// provider's shipments and the identity service's accounts. Built from the
/// seed file and changed by every request that writes.
class SiteState
{
public:
    /// Reads the seed; throws std::runtime_error naming the problem.
    void load(const QString &seedPath, const QString &baseUrl);
    /// Back to the seed as it was read at start, with fresh relative times.
    void reset();

    static QStringList sites() { return {"LV", "KY", "KY2", "QTX", "DE", "TRNW"}; }
    /// Side services of "KY2" are those of "KY".
    static QString sideLocation(const QString &site);

    /// The order-management data of a site ("LV"), or nullptr for an unknown one.
    ordered_json *site(const QString &code);
    /// The Dravo/Kelvane/Varrick data of a location, or nullptr.
    ordered_json *sideSite(const QString &location);
    ordered_json &shipments() { return m_state["shipments"]; }
    const ordered_json &identity() const { return m_state["identity"]; }
    const ordered_json &sableway() const { return m_state["sableway"]; }
    const ordered_json &s3() const { return m_state["s3"]; }
    ordered_json &notes() { return m_notes; }
    QString baseUrl() const { return m_baseUrl; }

    /// Next number of a counter ("productBox", "tagSheet", ...), unique per run.
    qint64 nextId(const std::string &counter);

    /// A copy without the simulator's own keys (those starting with "_").
    static ordered_json wire(const ordered_json &value);
    /// ISO 8601 UTC with milliseconds, as the servers write times.
    static std::string isoTime(const QDateTime &time);

private:
    void build();
    ordered_json substitute(const ordered_json &value) const;
    void normalizeSite(ordered_json &site, const QString &code);
    void normalizeSideSite(ordered_json &side, const QString &location);

    ordered_json m_seed;
    ordered_json m_state;
    ordered_json m_notes = ordered_json::array();
    QString m_baseUrl;
    QDateTime m_loadedAt;
    std::map<std::string, qint64> m_counters;
};
