#pragma once

#include "core/programs/app_info.h"
#include "core/programs/aws_s3_utils.h"
#include "ui/shell/base_scaffold.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>
#include <functional>

class PrinterQrCode;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
struct AppSettings;
struct PrintingData;

/// The station's home after sign-in: the menu of the station's own work, the program store's
/// applications (install, update, configure, start) and, in the app bar, the utility programs and
/// the label printer's code. A scanned code goes straight to the scan-and-route page.
class AppsPage : public BaseScaffold
{
    Q_OBJECT

public:
    /// `signedInAs`: the operator the station's services are signed in for ("" before sign-in);
    /// `dravoUrl`: the Dravo site of the station's location, which the Dravo utility opens.
    /// `store`: the program store; `settings`: this station's identity and site.
    AppsPage(const PageContext &context, AwsS3Utils &store, const AppSettings &settings, const QString &signedInAs,
             const QUrl &dravoUrl, QWidget *parent = nullptr);

    const QList<AppInfo> &applications() const { return m_applications; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Reads the applications and the utilities and shows them; then `afterwards`.
    void load(std::function<void()> afterwards = {});
    /// Shows what the store listed; a list it could not read stays as it was, and the operator is told.
    void showStoreLists(const AwsS3Utils::StoreLists &lists);
    void install(const AppInfo &program);
    /// A program with a settings file is configured right away, while the operator is here.
    void configureInstalled(const QString &name);
    QCoro::Task<> runApplication(AppInfo application);
    void runUtility(const AppInfo &utility);
    void openPrintersList(const PrintingData &printingData);

    void openRoute(const QString &route);
    void openDravo();
    void showApplications();
    void showUtilities();
    void layOutTiles();

    AwsS3Utils &m_store;
    const AppSettings &m_settings;
    QUrl m_dravoUrl;
    QList<AppInfo> m_applications;
    QList<AppInfo> m_utilities;

    QLabel *m_signedIn;
    QHBoxLayout *m_utilityRow;
    PrinterQrCode *m_printerQr;
    QScrollArea *m_scroll;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
};
