/*
 * Registers the scan journal page, which works on the station's own journals and preferences by
 * reference, so they must outlive it.
 */
#include "ui/journal/journal_routes.h"

#include "ui/journal/scan_journal_page.h"
#include "core/station/station.h"
#include "ui/shell/route_table.h"

void addJournalRoutes(RouteTable &routes, Station &station)
{
    routes.add(Routes::scanJournalPage, [&station](const PageContext &context) {
        return new ScanJournalPage(context, station.scanJournal(), station.printJournal(), station.preferences());
    });
}
