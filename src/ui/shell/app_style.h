#pragma once

#include <QColor>
#include <QString>

class QApplication;

/// The one application stylesheet: touch-sized controls, blue app bars, large type.
QString appStyleSheet();

/// Gives `app` the stylesheet, and every drop-down list rows as tall as the stylesheet asks (a
/// combo box's own list ignores the stylesheet's row height until it draws with a styled delegate).
void applyStationStyle(QApplication &app);

namespace AppColors {
inline const QColor primary{0x15, 0x65, 0xC0};
inline const QColor warning{0xE6, 0x7E, 0x22};
inline const QColor danger{0xC6, 0x28, 0x28};
inline const QColor success{0x2E, 0x7D, 0x32};
} // namespace AppColors
