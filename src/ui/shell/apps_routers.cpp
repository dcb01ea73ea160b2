#include "ui/shell/apps_routers.h"

#include "ui/shell/navigator.h"
#include "ui/shell/not_found_page.h"
#include "ui/scan/check_barcode_or_qr_code_page.h"
#include "ui/scan/scanner_page.h"
#include "ui/labels_creator/labels_creator_page.h"
#include "ui/operations/single_operation_page.h"
#include "ui/operations/update_product_box_page.h"
#include "ui/printing/printers_list_page.h"
#include "ui/printing/printing_menu_page.h"
#include "ui/printing/printing_page.h"
#include "ui/printing/printing_route_argument.h"
#include "ui/printing/printing_zpl_page.h"

#include <nlohmann/json.hpp>

QWidget *AppsRouters::notFoundPage() { return new NotFoundPage; }

QWidget *AppsRouters::generateRouters(const QString &name, const QVariant &argument)
{
    // Station pages join this table as they are built; until then their routes fall back.
    if (name == QLatin1String("checkBarcodeOrQrCodePage"))
        return new CheckBarcodeOrQrCodePage(argument.toString());
    if (name == QLatin1String("scannerPage"))
        return ScannerPage::fromRouteArgument(argument);
    if (name == QLatin1String("singleOperationPage"))
        return SingleOperationPage::fromRouteArgument(argument);
    if (name == QLatin1String("updateProductBoxPage"))
        return UpdateProductBoxPage::fromRouteArgument(argument);
    if (name == QLatin1String("printingMenuPage"))
        return new PrintingMenuPage(printingDataFromArgument(argument));
    if (name == QLatin1String("printingPage"))
        return new PrintingPage(pdfBytesFromArgument(argument));
    if (name == QLatin1String("printersListPage"))
        return new PrintersListPage(printingDataFromArgument(argument));
    if (name == QLatin1String("printingZplPage"))
        return new PrintingZplPage(labelTextFromArgument(argument));
    if (name == QLatin1String("labelsCreatorPage"))
        return new LabelsCreatorPage(argument.toString());
    return notFoundPage();
}

QCoro::Task<std::optional<QString>> AppsRouters::showScannerPage(QWidget *context, const QString &pageTitle,
                                                                 bool manualInputAllowed)
{
    Q_UNUSED(context)
    Navigator *navigator = NavigationService::navigatorKey();
    if (!navigator)
        co_return std::nullopt;
    const nlohmann::ordered_json argument{{"pageTitle", pageTitle.toStdString()},
                                          {"manualInputAllowed", manualInputAllowed}};
    const QVariant result =
        co_await navigator->push(QStringLiteral("scannerPage"), QString::fromStdString(argument.dump()));
    if (!result.isValid() || result.isNull())
        co_return std::nullopt;
    co_return result.toString();
}
