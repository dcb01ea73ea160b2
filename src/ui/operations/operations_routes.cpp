#include "ui/operations/operations_routes.h"

#include "core/workflow/operation_entity.h"
#include "ui/operations/single_operation_page.h"
#include "ui/operations/update_product_box_page.h"
#include "ui/shell/route_table.h"

void addOperationsRoutes(RouteTable &routes)
{
    // The page takes any of the four entity records as it is.
    routes.addChecked(
        Routes::singleOperationPage,
        [](const QVariant &argument) { return OperationEntity::fromVariant(argument).has_value(); },
        [](const PageContext &context, const QVariant &argument) {
            return new SingleOperationPage(context, *OperationEntity::fromVariant(argument));
        });
    routes.add<ProductBox>(Routes::updateProductBoxPage, [](const PageContext &context, const ProductBox &box) {
        return new UpdateProductBoxPage(context, box);
    });
}
