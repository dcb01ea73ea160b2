/*
 * Runs a real navigator inside a widget the test owns. Routes listed as real are built by the
 * station's routers; any other route becomes an empty widget, and its name and argument go on
 * record. Opening a route starts a coroutine that waits for the page to leave and stores its
 * answer where the test can read it. The dialog and back helpers find controls by object name and
 * click them with the mouse. The page site at the end supplies the style and the sign-in, which
 * its page opener performs before it pushes a route.
 */
#include "station_window.h"

#include "app/scan_path.h"

#include "core/data/basket.h"
#include "core/data/bin.h"
#include "core/data/component.h"
#include "core/data/press_sheet.h"
#include "core/data/product_box.h"
#include "core/data/product_table.h"
#include "core/data/ship_group.h"
#include "core/data/tag.h"
#include "ui/printing/installed_printers.h"
#include "ui/scan/scanner_request.h"
#include "core/station/network_clients.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/print_confirmation.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The arguments are taken by value because the coroutine outlives the call that starts it. Its
// frame holds its own route, argument and share of the result until the page leaves.
QCoro::Task<void> pushAndKeep(Navigator *navigator, QString route, QVariant argument,
                              std::shared_ptr<std::optional<QVariant>> result)
{
    // Waits here while the page is open, so `*result` stays empty until then. A page left without
    // an answer stores an invalid QVariant, which still differs from the empty optional of an open
    // page.
    const QVariant answer = co_await navigator->push(route, argument);
    *result = answer;
}

} // namespace

StationWindow::StationWindow(const QStringList &realRoutes)
    : upkeep(station, &installedPrinters)
{
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    OverlayHost::install(&window, station.paperTrail());
    // The builder runs for later pushes too, after this constructor has returned, so it holds its
    // own copy of the route list.
    const auto build = [this, realRoutes](const PageContext &context, const QString &name,
                                          const QVariant &argument) -> QWidget * {
        if (realRoutes.contains(name))
            return routers.generateRouters(context, name, argument);
        opened.append({name, argument});
        auto *standIn = new QWidget;
        standIn->setObjectName(name);
        return standIn;
    };
    navigator = new Navigator(scans, build);
    connectScanPath(scans, *navigator, station.scanFeedback());
    new PrintConfirmation(window, station.printJobFollower());
    layout->addWidget(navigator);
    [[maybe_unused]] auto home = navigator->push(QStringLiteral("home"));
    opened.clear();
    window.show();
    QApplication::setActiveWindow(&window);
}

// The window and its pages go before the station they use.
StationWindow::~StationWindow()
{
    // The layout made the navigator a child of `window`. Deleting it here also takes it off its
    // parent, so the window does not delete it again.
    delete navigator;
}

void StationWindow::open(const QString &route, const QVariant &argument)
{
    // Each call gets a new holder. A coroutine from an earlier call keeps the old one, so its page
    // leaving late cannot overwrite the result of the newest route.
    m_result = std::make_shared<std::optional<QVariant>>();
    [[maybe_unused]] auto task = pushAndKeep(navigator, route, argument, m_result);
}

QWidget *StationWindow::currentPage() const { return navigator->currentPage(); }

namespace {
QString dialogText(Navigator *navigator, const char *name)
{
    // Titles and messages are labels while OK is a button, so both types are tried. No dialog and
    // no child of that name both give "".
    OverlayHost *host = OverlayHost::forWidget(navigator);
    if (!host->topDialog())
        return {};
    if (auto *label = host->topDialog()->findChild<QLabel *>(QString::fromLatin1(name)))
        return label->text();
    if (auto *button = host->topDialog()->findChild<QPushButton *>(QString::fromLatin1(name)))
        return button->text();
    return {};
}
} // namespace

QString StationWindow::dialogTitle() const { return dialogText(navigator, "dialogTitle"); }
QString StationWindow::dialogMessage() const { return dialogText(navigator, "dialogMessage"); }
QString StationWindow::dialogOkText() const { return dialogText(navigator, "okButton"); }

bool StationWindow::answerDialog(bool ok)
{
    OverlayHost *host = OverlayHost::forWidget(navigator);
    if (!host->topDialog())
        return false;
    auto *button = host->topDialog()->findChild<QPushButton *>(ok ? QStringLiteral("okButton")
                                                                  : QStringLiteral("cancelButton"));
    // A hidden button counts as absent, since an operator could not press it.
    if (!button || !button->isVisible())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QString StationWindow::banner() const { return OverlayHost::forWidget(navigator)->visibleBannerText(); }

void StationWindow::back()
{
    if (QWidget *page = currentPage())
        if (auto *button = page->findChild<QPushButton *>(QStringLiteral("backButton")))
            QTest::mouseClick(button, Qt::LeftButton);
}

bool StationWindow::answerScanner(const QString &code)
{
    // Waiting keeps the event loop running, so the step that opens the scanner can still finish.
    if (!QTest::qWaitFor([this] { return navigator->currentRoute() == QLatin1String("scannerPage"); }, 10000))
        return false;
    navigator->pop(code.isEmpty() ? QVariant() : QVariant::fromValue(ScannedCode{code, false}));
    return true;
}

QString StationWindow::describe(const QVariant &argument)
{
    // Types must match exactly; one without a branch of its own falls through to the last line.
    const QMetaType type = argument.metaType();
    if (type == QMetaType::fromType<PressSheet>()) {
        const PressSheet sheet = argument.value<PressSheet>();
        return QStringLiteral("PressSheet %1 with %2 positions").arg(sheet.id).arg(sheet.items.isEmpty() ? "no" : "its");
    }
    if (type == QMetaType::fromType<ProductBox>())
        return QStringLiteral("ProductBox ") + argument.value<ProductBox>().barcode;
    if (type == QMetaType::fromType<ShipGroup>())
        return QStringLiteral("ShipGroup ") + argument.value<ShipGroup>().id;
    if (type == QMetaType::fromType<Component>())
        return QStringLiteral("Component ") + argument.value<Component>().barcode;
    if (type == QMetaType::fromType<Bin>())
        return QStringLiteral("Bin ") + argument.value<Bin>().name;
    if (type == QMetaType::fromType<Basket>())
        return QStringLiteral("Basket %1").arg(argument.value<Basket>().id);
    if (type == QMetaType::fromType<Tag>())
        return QStringLiteral("Tag ") + argument.value<Tag>().tagId;
    if (type == QMetaType::fromType<ProductTable>())
        return QStringLiteral("ProductTable ") + argument.value<ProductTable>().name;
    if (type == QMetaType::fromType<QList<ProductBox>>()) {
        QStringList barcodes;
        for (const ProductBox &box : argument.value<QList<ProductBox>>())
            barcodes << box.barcode;
        return QStringLiteral("ProductBoxes ") + barcodes.join(QLatin1Char(','));
    }
    // An int of 7 gives "int 7". A type with no text conversion gives its name and a space, and an
    // invalid QVariant only the space.
    return QString::fromLatin1(argument.typeName()) + QLatin1Char(' ') + argument.toString();
}

void PageSite::start()
{
    applyStationStyle(*qApp);
    SignedInSite::start();
}

bool PageSite::signIn(StationWindow &window)
{
    // The simulator answers with the problem as text, empty on success. It is logged here because
    // callers get no more than false or a null page.
    const QString problem = sim.signIn(window.station, operatorEmail, location);
    if (!problem.isEmpty())
        qWarning("the station cannot sign in: %s", qPrintable(problem));
    return problem.isEmpty();
}
