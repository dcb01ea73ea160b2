#pragma once

#include "core/programs/app_info.h"
#include "ui/shell/base_scaffold.h"

#include <QCoro/QCoroTask>
#include <QList>

class PrinterQrCode;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
struct PrintingData;

/// The station's home after sign-in: the menu of the station's own work, the program store's
/// applications (install, update, configure, start) and, in the app bar, the utility programs and
/// the label printer's code. A scanned code goes straight to the scan-and-route page.
class AppsPage : public BaseScaffold
{
    Q_OBJECT

public:
    explicit AppsPage(QWidget *parent = nullptr);

    const QList<AppInfo> &applications() const { return m_applications; }

protected:
    void onCodeScanned(const QString &code) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Reads the applications and the utilities, shows them and clears the busy flag.
    QCoro::Task<> load();
    QCoro::Task<> install(AppInfo program);
    QCoro::Task<> runApplication(AppInfo application);
    QCoro::Task<> runUtility(AppInfo utility);
    QCoro::Task<> openPrintersList(PrintingData printingData);
    /// Reads a store folder; on failure the operator is told and the list stays as it was.
    QCoro::Task<bool> readApps(QString folder, QList<AppInfo> &into);

    void openRoute(const QString &route, const QVariant &argument = {});
    void openDravo();
    void showApplications();
    void showUtilities();
    void layOutTiles();

    QList<AppInfo> m_applications;
    QList<AppInfo> m_utilities;

    QLabel *m_signedIn;
    QHBoxLayout *m_utilityRow;
    PrinterQrCode *m_printerQr;
    QScrollArea *m_scroll;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
};
