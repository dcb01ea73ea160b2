/*
 * Registers the factories that turn a route and its argument into a box-tagging page. Pages that
 * need the server get a flow from boxTaggingFlow(), the others only their argument. Factories that
 * use the station capture it by reference, so it must live as long as the routes can be opened.
 */
#include "ui/box_tagging/box_tagging_routes.h"

#include "core/box_tagging/assign_tags_request.h"
#include "core/box_tagging/box_tagging_flow.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "ui/box_tagging/assign_box_page.h"
#include "ui/box_tagging/assign_tags_list_page.h"
#include "ui/box_tagging/box_list_page.h"
#include "ui/box_tagging/choose_box_type_page.h"
#include "ui/box_tagging/choose_sheets_count_page.h"
#include "ui/box_tagging/labels_menu_page.h"
#include "ui/box_tagging/tag_info_page.h"
#include "ui/shell/route_table.h"

namespace {

// Makes a new flow on each call, so two open pages never share one.
std::shared_ptr<BoxTaggingFlow> boxTaggingFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<BoxTaggingFlow>(apis.boxesApi(), apis.varrickApi(), station.keptTagSheets());
}

} // namespace

void addBoxTaggingRoutes(RouteTable &routes, Station &station)
{
    // The box types go in as a modifiable reference: the menu writes each fresh reading into the
    // station's list, so the next menu starts with the last one read.
    routes.add(Routes::labelsMenuPage, [&station](const PageContext &context) {
        return new LabelsMenuPage(context, boxTaggingFlow(station), station.boxTypes(), station.preferences());
    });
    routes.add<QList<Box>>(Routes::boxListPage, [](const PageContext &context, const QList<Box> &boxes) {
        return new BoxListPage(context, boxes);
    });
    routes.add<QList<Box>>(Routes::chooseBoxTypePage, [](const PageContext &context, const QList<Box> &boxes) {
        return new ChooseBoxTypePage(context, boxes);
    });
    routes.add(Routes::chooseSheetsCountPage,
               [](const PageContext &context) { return new ChooseSheetsCountPage(context); });
    routes.add<TagsSheet>(Routes::assignBoxPage, [&station](const PageContext &context, const TagsSheet &sheet) {
        return new AssignBoxPage(context, boxTaggingFlow(station), sheet);
    });
    // The argument travels as text and is parsed twice, once by the check and once by the factory.
    // The factory dereferences the parsed request without a test, so it relies on the check having
    // accepted the same argument: exactly a QString, and one that fromText() can read.
    routes.addChecked(
        Routes::assignTagsListPage,
        [](const QVariant &argument) {
            return argument.metaType() == QMetaType::fromType<QString>()
                && AssignTagsRequest::fromText(argument.toString()).has_value();
        },
        [&station](const PageContext &context, const QVariant &argument) {
            return new AssignTagsListPage(context, boxTaggingFlow(station),
                                          *AssignTagsRequest::fromText(argument.toString()));
        });
    routes.add<Tag>(Routes::tagInfoPage, [](const PageContext &context, const Tag &tag) {
        return new TagInfoPage(context, tag);
    });
}
