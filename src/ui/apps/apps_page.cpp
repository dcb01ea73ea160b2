/*
 * Builds the home page around the store's two program lists and starts what the operator picks
 * there. load() reads the store, showStoreLists() keeps the lists that arrived, and
 * showApplications() and showUtilities() build fresh tiles from them. Tile signals lead back into
 * install(), runApplication() and runUtility(); an install ends in another load(), a utility's run
 * in a fetch that refreshes the utilities only. Callbacks that can come after the page is gone
 * hold a QPointer to it and check it first.
 */
#include "ui/apps/apps_page.h"

#include "core/api/dravo/dravo_api.h"
#include "core/data/printing_data.h"
#include "core/network/rest_client.h"
#include "core/base/error_text.h"
#include "core/settings/app_settings.h"
#include "ui/apps/app_tile.h"
#include "ui/printing/printer_qr_code.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

namespace {

constexpr int kAppBarHeight = 110;
constexpr int kUtilityTileWidth = 90;
constexpr int kMenuButtonWidth = 200;
constexpr int kTileColumns = 5;
constexpr int kTileSpacing = 50;

} // namespace

// Sets up the fixed parts; the utility row and the grid stay empty until load() has its answer.
// The store and the settings are held by reference, so both must outlive the page.
AppsPage::AppsPage(const PageContext &context, AwsS3Utils &store, const AppSettings &settings,
                   const QString &signedInAs, const QUrl &dravoUrl, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Apps page"), parent)
    , m_store(store)
    , m_settings(settings)
    , m_dravoUrl(dravoUrl)
    , m_signedIn(new QLabel(this))
    , m_utilityRow(new QHBoxLayout)
    , m_printerQr(nullptr)
    , m_scroll(new QScrollArea(this))
    , m_grid(new QWidget)
    , m_gridLayout(new QGridLayout(m_grid))
{
    appBar()->setFixedHeight(kAppBarHeight);

    // Who is signed in, and where: the station serves one site at a time.
    m_signedIn->setObjectName(QStringLiteral("signedInAs"));
    m_signedIn->setText(signedInAs.isEmpty() ? m_settings.defaultLocation
                                             : signedInAs + QStringLiteral("\n") + m_settings.defaultLocation);
    m_signedIn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    appBar()->addAction(m_signedIn);
    auto *utilities = new QWidget(this);
    utilities->setObjectName(QStringLiteral("utilityRow"));
    m_utilityRow->setContentsMargins(0, 0, 0, 0);
    m_utilityRow->setSpacing(8);
    // The row was made without a parent; from here the widget owns it, and showUtilities() fills
    // it through m_utilityRow.
    utilities->setLayout(m_utilityRow);
    appBar()->addAction(utilities);
    m_printerQr = new PrinterQrCode(stationPrinterCode(m_settings), false, [this](const PrintingData &printingData) {
        openPrintersList(printingData);
    }, this);
    m_printerQr->setObjectName(QStringLiteral("appsPrinterQr"));
    // Code, caption and margins within the bar's height.
    m_printerQr->setQrSize(60);
    m_printerQr->layout()->setContentsMargins(4, 4, 4, 4);
    appBar()->addAction(m_printerQr);

    // The station's own work.
    auto *menu = new QHBoxLayout;
    // Six buttons of 200 fill the station's 1280 wide screen; on a wider one the gaps take what is left.
    menu->setSpacing(8);
    struct MenuEntry {
        const char *text;
        const char *route;
    };
    // An entry without a route is the one that opens the Dravo site outside the program; the
    // others push a page. The null pointer becomes an empty string below, which the click handler
    // tests.
    for (const MenuEntry &entry : {MenuEntry{"Scan", "checkBarcodeOrQrCodePage"}, MenuEntry{"Binning", "binningMenuPage"},
                                   MenuEntry{"Shipping", "shipGroupsListPage"}, MenuEntry{"Labels", "labelsMenuPage"},
                                   MenuEntry{"Tables", "packerTablesListPage"}, MenuEntry{"Dravo", nullptr}}) {
        auto *button = new QPushButton(QString::fromLatin1(entry.text), this);
        button->setObjectName(QStringLiteral("menuButton"));
        // 200 wide where the screen has room; narrower on a 1024 wide one.
        button->setMaximumWidth(kMenuButtonWidth);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString route = entry.route ? QString::fromLatin1(entry.route) : QString();
        connect(button, &QPushButton::clicked, this, [this, route] {
            if (route.isEmpty())
                openDravo();
            else
                openRoute(route);
        });
        menu->addWidget(button);
    }
    contentLayout()->addLayout(menu);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("appsDivider"));
    contentLayout()->addWidget(divider);

    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(kTileSpacing);
    m_scroll->setObjectName(QStringLiteral("appsGrid"));
    // The grid follows the width of the viewport, and layOutTiles() derives the tile width from
    // that same viewport.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    contentLayout()->addWidget(m_scroll, 1);

    // The station's own health, for the operator and for IT.
    auto *statusRow = new QHBoxLayout;
    statusRow->addStretch(1);
    auto *statusButton = new QPushButton(QStringLiteral("Station status"), this);
    statusButton->setObjectName(QStringLiteral("stationStatusButton"));
    statusButton->setMinimumWidth(kMenuButtonWidth + 80);
    connect(statusButton, &QPushButton::clicked, this, [this] {
        [[maybe_unused]] auto opening = navigator().push(Routes::stationStatusPage);
    });
    statusRow->addWidget(statusButton);
    contentLayout()->addLayout(statusRow);

    // Comes last because the answer fills the row and the grid set up above.
    load();
}

void AppsPage::resizeEvent(QResizeEvent *event)
{
    BaseScaffold::resizeEvent(event);
    // The tile width depends on the viewport, so it is worked out again at each new page size.
    layOutTiles();
}

void AppsPage::load(std::function<void()> afterwards)
{
    runFlow(m_store.fetchStoreLists(),
            [this, afterwards = std::move(afterwards)](const AwsS3Utils::StoreLists &lists) {
                showStoreLists(lists);
                // Calling an empty std::function throws, and the plain load() of the constructor
                // passes none. It runs after the new lists are in place, which
                // configureInstalled() relies on.
                if (afterwards)
                    afterwards();
            });
}

void AppsPage::showStoreLists(const AwsS3Utils::StoreLists &lists)
{
    // A missing list means it could not be read and the old one stays; a list that is present but
    // empty does clear the tiles.
    if (lists.applications)
        m_applications = *lists.applications;
    if (lists.utilities)
        m_utilities = *lists.utilities;
    for (const QString &failure : lists.failures)
        showWarningNotification(this, failure);
    showApplications();
    showUtilities();
}

void AppsPage::install(const AppInfo &program)
{
    // The download can take a while on a shop-floor network: let the operator see it move. Its
    // progress may come in after the page is gone.
    QPointer<AppsPage> self(this);
    const S3Client::Progress progress = [self](qint64 received, qint64 total) {
        if (self)
            self->setLoadingProgress(received, total);
    };
    // A copy is needed because `program` can refer to the copy held by a tile's click handler, and
    // load() deletes the tiles before configureInstalled() uses the name.
    const QString name = program.name;
    // Both lists again afterwards: a utility installed from its tile turns green at once.
    runFlow(m_store.loadAndInstallProgram(program, progress),
            [this, name](bool) { load([this, name] { configureInstalled(name); }); });
}

void AppsPage::configureInstalled(const QString &name)
{
    // Searches the applications as reloaded after the install; the utilities are not looked at. A
    // name that is not listed, or has no settings path, opens nothing, and the return keeps it to
    // one page if a name occurs twice.
    for (const AppInfo &app : std::as_const(m_applications)) {
        if (app.name == name && !app.settingsPath.isEmpty()) {
            [[maybe_unused]] auto opening = navigator().push(Routes::proxySettingsPage, app.settingsPath);
            return;
        }
    }
}

// Takes the program by value: a refresh may delete the tile and its copy while this coroutine
// still waits, and a reference would then dangle.
QCoro::Task<> AppsPage::runApplication(AppInfo application)
{
    // An application is installed through its button, so a tap on one that is not installed does
    // nothing.
    if (!application.isInstalled)
        co_return;
    // A program runs as long as it likes: its warnings may come when the page is long gone.
    QPointer<AppsPage> self(this);
    const QStringList noArguments;
    const AwsS3Utils::WarningNotifier showWarning = [self](const QString &text) {
        if (self)
            showWarningNotification(self, text);
    };
    // Not a flow of the page: a program runs as long as it likes, the page stays usable meanwhile.
    try {
        // The page may be gone once this wait ends, so the code after it goes through `self` and
        // uses no member. The call is static and needs no page either.
        co_await AwsS3Utils::runProgram(application, noArguments, false, showWarning);
    } catch (...) {
        // Callers drop the task or only wait for its end, so a failure has to be shown from here.
        if (self)
            showWarningNotification(self, errorText(std::current_exception()));
    }
}

void AppsPage::runUtility(const AppInfo &utility)
{
    // The compact tile has no Install button, so the tap itself installs.
    if (!utility.isInstalled) {
        install(utility);
        return;
    }
    // The utility's tile shows whether it runs now; the operator keeps working meanwhile.
    QCoro::connect(runApplication(utility), this, [this] {
        // Passing the page as context to both connects drops their callbacks when it is deleted,
        // which makes the plain `this` usable in them.
        QCoro::connect(m_store.fetchStoreLists(), this, [this](const AwsS3Utils::StoreLists &lists) {
            // Only the utilities are taken over; the applications in the same answer are left
            // aside and their grid is not rebuilt.
            if (lists.utilities)
                m_utilities = *lists.utilities;
            for (const QString &failure : lists.failures)
                showWarningNotification(this, failure);
            showUtilities();
        });
    });
}

void AppsPage::openPrintersList(const PrintingData &printingData)
{
    openOnTop(Routes::printersListPage, QVariant::fromValue(printingData), [this](const QVariant &) {
        // Whatever the list page returns is ignored: the code is made anew from the settings as
        // they are on return.
        m_printerQr->setPrintingData(stationPrinterCode(m_settings));
    });
}

void AppsPage::openRoute(const QString &route)
{
    [[maybe_unused]] auto opening = navigator().push(route);
}

void AppsPage::openDravo()
{
    // The checks run left to right, so an empty or invalid address is never handed to the desktop;
    // a desktop that cannot open it ends in the same warning.
    if (!m_dravoUrl.isValid() || m_dravoUrl.isEmpty() || !QDesktopServices::openUrl(m_dravoUrl))
        showWarningNotification(this, QStringLiteral("Cannot open ") + m_dravoUrl.toString());
}

void AppsPage::showApplications()
{
    // takeAt() gives up the layout item only; the tile is still a child of m_grid and would stay
    // visible, so both are deleted. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_applications.size(); ++i) {
        auto *tile = new AppTile(m_applications[i], AppTile::Kind::application, m_grid);
        // Each handler keeps its own copy, because m_applications is replaced whenever a new list
        // arrives.
        const AppInfo app = m_applications[i];
        connect(tile, &AppTile::tapped, this, [this, app] { [[maybe_unused]] auto running = runApplication(app); });
        connect(tile, &AppTile::installRequested, this, [this, app] { install(app); });
        connect(tile, &AppTile::settingsRequested, this, [this, app] {
            [[maybe_unused]] auto opening = navigator().push(Routes::proxySettingsPage, app.settingsPath);
        });
        // With five columns, index 7 goes to row 7 / 5 = 1 and column 7 % 5 = 2.
        m_gridLayout->addWidget(tile, int(i / kTileColumns), int(i % kTileColumns));
    }
    // The rows keep to the top; what is left of the page stays below them.
    for (int row = 0; row < m_gridLayout->rowCount(); ++row)
        m_gridLayout->setRowStretch(row, 0);
    // Rounds up to the first row below the tiles: 7 applications give (7 + 4) / 5 = 2, under rows
    // 0 and 1. The stretches are cleared first because the grid keeps its rows, and the stretch of
    // an earlier list, when it is filled again.
    m_gridLayout->setRowStretch(int((m_applications.size() + kTileColumns - 1) / kTileColumns), 1);
    layOutTiles();
}

void AppsPage::showUtilities()
{
    while (QLayoutItem *item = m_utilityRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AppInfo &utility : std::as_const(m_utilities)) {
        auto *tile = new AppTile(utility, AppTile::Kind::utility, this);
        // The bar height less 20 is 90, the same as the width, so the tile is square.
        tile->setFixedSize(kUtilityTileWidth, kAppBarHeight - 20);
        connect(tile, &AppTile::tapped, this, [this, utility] { runUtility(utility); });
        m_utilityRow->addWidget(tile);
    }
}

void AppsPage::layOutTiles()
{
    // Five square tiles a row; a tile grows taller than wide only when its buttons need the room.
    const int available = m_scroll->viewport()->width() - m_scroll->verticalScrollBar()->sizeHint().width();
    // 1200 available gives (1200 - 4 * 50) / 5 = 200 a tile; below 800 the side stays at 120. The
    // scroll bar's width is taken off even while it is hidden, so its appearing does not change
    // the result.
    const int side = std::max(120, (available - (kTileColumns - 1) * kTileSpacing) / kTileColumns);
    for (int i = 0; i < m_gridLayout->count(); ++i) {
        QWidget *tile = m_gridLayout->itemAt(i)->widget();
        tile->setFixedWidth(side);
        // A minimum rather than a fixed height, so no tile is squeezed below what its buttons
        // need.
        tile->setMinimumHeight(std::max(side, tile->sizeHint().height()));
    }
}
