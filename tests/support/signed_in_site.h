#pragma once

#include "site_sim.h"

#include "core/data/product_box.h"
#include "core/data/ship_group.h"
#include "core/station/station.h"

#include <QString>

class NetworkClients;

/// The site of a test: the simulator, started once for the test program, and the test's own
/// station signed in at it as the test operator, to read and change what the site holds apart from
/// the station or flow under test.
class SignedInSite
{
public:
    /// From initTestCase: the simulator started, the test's station signed in.
    void start();
    /// Why the site cannot serve the tests ("" when it can).
    QString problem() const { return m_problem; }
    /// From init: `problem()`; when there is none, the site's records back to their seed and its
    /// request log empty.
    QString prepare();

    /// The test's own view of the site's services.
    NetworkClients &clients() { return station.networkClients(); }
    /// The product box or ship group as the site holds it now.
    ProductBox productBox(const QString &barcode);
    ShipGroup shipGroup(const QString &code);

    const QString operatorEmail = SiteSim::kOperatorEmail;
    const QString location = QStringLiteral("LV");
    SiteSim sim;
    Station station{DeploymentConfig{}};

private:
    QString m_problem;
};
