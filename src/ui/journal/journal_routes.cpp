#include "ui/journal/journal_routes.h"

#include "ui/journal/scan_journal_page.h"
#include "ui/shell/route_table.h"

void addJournalRoutes(RouteTable &routes)
{
    routes.add(Routes::scanJournalPage, [](const PageContext &context) { return new ScanJournalPage(context); });
}
