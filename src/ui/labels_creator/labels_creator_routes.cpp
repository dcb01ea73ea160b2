#include "ui/labels_creator/labels_creator_routes.h"

#include "ui/labels_creator/labels_creator_page.h"
#include "ui/shell/route_table.h"

void addLabelsCreatorRoutes(RouteTable &routes)
{
    routes.add<std::optional<QString>>(Routes::labelsCreatorPage,
                                       [](const PageContext &context, const std::optional<QString> &text) {
                                           return new LabelsCreatorPage(context, text.value_or(QString()));
                                       });
}
