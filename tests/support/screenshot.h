#pragma once

class QWidget;

/// Saves what the widget shows as <name>.png in QUILLON_SCREENSHOT_DIR, when that is set, so that
/// pages can be looked at as an operator sees them.
void saveScreenshot(QWidget *widget, const char *name);
