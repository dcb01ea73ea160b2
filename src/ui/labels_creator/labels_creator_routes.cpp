/*
 * Registers the label page with an optional text: without one the page gets an empty string, which
 * leaves its field open for typing.
 */
#include "ui/labels_creator/labels_creator_routes.h"

#include "ui/labels_creator/labels_creator_page.h"
#include "core/station/station.h"
#include "ui/shell/route_table.h"

void addLabelsCreatorRoutes(RouteTable &routes, Station &station)
{
    routes.add<std::optional<QString>>(
        Routes::labelsCreatorPage, [&station](const PageContext &context, const std::optional<QString> &text) {
            return new LabelsCreatorPage(context, station.preferences(), text.value_or(QString()));
        });
}
