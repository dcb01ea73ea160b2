#pragma once

#include "core/box_tagging/box_tagging_flow.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

#include <memory>

class QPushButton;
class StationPreferences;

/// The labels menu: new tag sheets printed (optionally bound to a box type at once), a box type's
/// name label, a free-text label, and the free tags of a scanned sheet bound to a box type. Each
/// opening reads the box types again for the station (`Station::boxTypes`).
class LabelsMenuPage : public BaseScaffold
{
    Q_OBJECT
public:
    LabelsMenuPage(const PageContext &context, std::shared_ptr<BoxTaggingFlow> flow, QList<Box> &boxTypes,
                   const StationPreferences &preferences, QWidget *parent = nullptr);

    QList<QPushButton *> menuButtons() const { return m_buttons; }

private:
    QPushButton *menuButton(const QString &text, const char *objectName);
    void loadBoxTypes();
    void printBoxTags();
    void assignTags();
    void chooseBoxType();
    void chooseSheetsCount(const QString &boxType);
    void printSheets(const QString &boxType, int count);

    std::shared_ptr<BoxTaggingFlow> m_flow;
    // The enabled box types as this menu last read them, kept by the station for the whole run.
    QList<Box> &m_boxTypes;
    const StationPreferences &m_preferences;
    QList<QPushButton *> m_buttons;
};
