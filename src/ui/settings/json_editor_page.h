#pragma once

#include "ui/shell/page.h"

#include <QByteArray>
#include <QString>

class JsonTreeModel;
class QLabel;
class QPushButton;
class QTreeView;

/// Edits any JSON file on the station (in practice a station program's settings file) as a tree of
/// keys and values. "Save" replaces the file with the edited document and closes the page; "Back"
/// closes it and writes nothing. A file that cannot be read or is not JSON says why, and can then
/// not be saved over.
class JsonEditorPage : public Page
{
    Q_OBJECT
public:
    JsonEditorPage(const PageContext &context, const QString &path, QWidget *parent = nullptr);

    JsonTreeModel *model() const { return m_model; }
    QTreeView *tree() const { return m_tree; }
    QPushButton *saveButton() const { return m_save; }
    /// Why the file could not be shown ("" once it is).
    QString problem() const;
    /// What "Save" writes: the file's text as read until the first edit, then the edited document.
    QByteArray editedText() const { return m_editedText; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitTitle();
    void load();
    void save();
    void showProblem(const QString &text);

    QString m_path;
    QByteArray m_editedText;
    JsonTreeModel *m_model;
    QTreeView *m_tree;
    QLabel *m_problem;
    QPushButton *m_save;
};
