/*
 * Starts the simulator, signs the test's station in and keeps the failure text, which prepare then
 * returns without touching the simulator. The two fetches block on awaitTask and ask the site's
 * services anew on each call.
 */
#include "signed_in_site.h"

#include "await_task.h"

#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/station/network_clients.h"

void SignedInSite::start()
{
    m_problem = sim.start();
    if (m_problem.isEmpty())
        m_problem = sim.signIn(station, operatorEmail, location);
}

QString SignedInSite::prepare()
{
    if (!m_problem.isEmpty())
        return m_problem;
    sim.reset();
    sim.clearRequests();
    return {};
}

ProductBox SignedInSite::productBox(const QString &barcode)
{
    return awaitTask(clients().productBoxesApi().fetchProductBox(barcode));
}

ShipGroup SignedInSite::shipGroup(const QString &code)
{
    return awaitTask(clients().shipGroupsApi().fetchShipGroup(code));
}
