/*
 * Renders a widget into a PNG file, or does nothing when the directory variable is unset or empty.
 */
#include "screenshot.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

void saveScreenshot(QWidget *widget, const char *name)
{
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}
