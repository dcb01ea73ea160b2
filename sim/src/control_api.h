#pragma once

#include "http_server.h"

#include <QStringList>

class SiteSimulator;

/// "/_sim/...": how tests and the demo steer the site without credentials —
/// reset, inspect what the station sent, act as the phone, inject faults.
class ControlApi
{
public:
    explicit ControlApi(SiteSimulator &simulator) : m_sim(simulator) {}

    /// `rest` holds the segments after "/_sim".
    HttpResponse handle(const HttpRequest &request, const QStringList &rest);

private:
    HttpResponse approve(const HttpRequest &request);
    HttpResponse printing(const HttpRequest &request);

    SiteSimulator &m_sim;
};
