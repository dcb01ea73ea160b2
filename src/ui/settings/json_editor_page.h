#pragma once

#include "ui/shell/page.h"

#include <QByteArray>
#include <QString>

class JsonTreeModel;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;
struct JsonSyntaxError;

/// Edits any JSON file on the station (in practice a station program's settings file) as a tree of
/// keys and values, where a value can change its kind and members and items can be added and
/// removed, or as plain text. A file that is not JSON opens as text, with the place where it stops
/// being JSON, so that it can be mended here; "Save" writes only a text that is JSON. "Save"
/// replaces the file with the edited document and closes the page; "Back" closes it and writes
/// nothing. A file that cannot be read says why, and can then not be saved over.
class JsonEditorPage : public Page
{
    Q_OBJECT
public:
    JsonEditorPage(const PageContext &context, const QString &path, QWidget *parent = nullptr);

    JsonTreeModel *model() const { return m_model; }
    QTreeView *tree() const { return m_tree; }
    QPlainTextEdit *textEditor() const { return m_text; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    QComboBox *kindBox() const { return m_kindBox; }
    /// "As text" in the tree, "As tree" in the text.
    QPushButton *modeButton() const { return m_mode; }
    bool isTextMode() const;
    /// Why the file could not be shown, or why the text is no JSON ("" while there is nothing wrong).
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

    // Tree
    QModelIndex selectedRow() const;
    void selectRow(const QModelIndex &index);
    void updateRowControls();
    void add();
    void remove();
    void chooseKind(int entry);
    /// Hands a value or key still being typed to the model.
    void commitTyping();

    // Text
    void showText(const QString &text);
    void showTree();
    void textChanged();
    /// Reads the editor's text; while it is no JSON the page says where (`loud`: also in a banner,
    /// with the cursor put there) and "Save" writes nothing. True when it is JSON, and then
    /// `document` (when given) is what it holds.
    bool checkText(bool loud, ordered_json *document = nullptr);
    void showSyntaxError(const JsonSyntaxError &error, bool loud);
    void switchMode();

    QString m_path;
    QByteArray m_editedText;
    /// The file was read, so it may be saved over.
    bool m_contentRead = false;
    /// The editor's text is JSON (text mode only).
    bool m_textIsJson = true;
    bool m_settingText = false;
    JsonTreeModel *m_model;
    QStackedWidget *m_views;
    QTreeView *m_tree;
    QPlainTextEdit *m_text;
    QLabel *m_problem;
    QPushButton *m_save;
    QPushButton *m_add;
    QPushButton *m_remove;
    QLabel *m_kindLabel;
    QComboBox *m_kindBox;
    QPushButton *m_mode;
};
