#pragma once

#include "http_server.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

class SiteState;

/// The services beside the order-management server: Dravo (press baskets and
/// machines), Kelvane (box types and packer tables), Varrick (tags) and
/// Sableway (shipping labels). Each of the first three keeps data per location.
class SideServicesApi
{
public:
    explicit SideServicesApi(SiteState &state) : m_state(state) {}

    /// `rest` holds the segments after "/<service>/api/v1/<location>".
    HttpResponse dravo(const HttpRequest &request, const QString &location, const QStringList &rest);
    HttpResponse kelvane(const HttpRequest &request, const QString &location, const QStringList &rest);
    HttpResponse varrick(const HttpRequest &request, const QString &location, const QStringList &rest);
    /// `rest` holds the segments after "/sableway"; checks the client-name and API-key headers.
    HttpResponse sableway(const HttpRequest &request, const QStringList &rest);

    /// A packer-table lot on the wire: {"id", "info": base64 of the payload JSON}.
    static ordered_json wireLot(const ordered_json &lot);

private:
    SiteState &m_state;
};
