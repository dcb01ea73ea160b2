#include "ui/settings/settings_routes.h"

#include "ui/settings/json_editor_page.h"
#include "ui/settings/proxy_settings_page.h"
#include "ui/shell/route_table.h"

void addSettingsRoutes(RouteTable &routes)
{
    routes.add<QString>(Routes::proxySettingsPage, [](const PageContext &context, const QString &path) {
        return new ProxySettingsPage(context, path);
    });
    routes.add<QString>(Routes::jsonEditorPage, [](const PageContext &context, const QString &path) {
        return new JsonEditorPage(context, path);
    });
}
