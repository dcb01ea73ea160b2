/*
 * Edits one JSON file either as a tree or as plain text. `load` reads the file and picks the view:
 * the tree if it parses, otherwise the text with the error marked. Both views feed `m_editedText`,
 * the bytes `save` writes: the tree through the model's `edited` signal, the text through
 * `textChanged` whenever it parses. `m_contentRead` holds back saving and switching until the file
 * has been read, and `m_textIsJson` keeps text that does not parse from being saved. Tree actions
 * first call `commitTyping`, so that they work on what was last typed.
 */
#include "ui/settings/json_editor_page.h"

#include "core/settings/json_file.h"
#include "core/settings/json_kind.h"
#include "core/settings/json_syntax.h"
#include "ui/settings/json_tree_model.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBlock>
#include <QTreeView>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

// A style sheet does not look again at a dynamic property when it changes; taking the style off
// and putting it on again makes the new tone show.
void setTone(QLabel *label, const char *tone)
{
    label->setProperty("tone", QLatin1String(tone));
    label->style()->unpolish(label);
    label->style()->polish(label);
}

// The editor's own text, with what the technician typed kept as typed (toPlainText would turn a
// no-break space into a plain one).
QByteArray editorText(const QPlainTextEdit *editor)
{
    QString text = editor->document()->toRawText();
    // The raw text separates lines with U+2029, which is no JSON whitespace, so it has to become a
    // newline before parsing. It also gives the parser the same line count as the editor's blocks,
    // which `showSyntaxError` relies on.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.toUtf8();
}

} // namespace

JsonEditorPage::JsonEditorPage(const PageContext &context, const QString &path, QWidget *parent)
    : Page(context, QStringLiteral("Json Editor: ") + path, parent)
    , m_path(path)
    , m_model(new JsonTreeModel(this))
    , m_views(new QStackedWidget)
    , m_tree(new QTreeView)
    , m_text(new QPlainTextEdit)
    , m_problem(new QLabel)
    , m_save(new QPushButton(QStringLiteral("Save")))
    , m_add(new QPushButton(QStringLiteral("Add")))
    , m_remove(new QPushButton(QStringLiteral("Remove")))
    , m_kindLabel(new QLabel(QStringLiteral("Kind")))
    , m_kindBox(new QComboBox)
    , m_mode(new QPushButton(QStringLiteral("As text")))
{
    setObjectName(QStringLiteral("jsonEditorPage"));
    m_tree->setObjectName(QStringLiteral("jsonTree"));
    m_tree->setModel(m_model);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // One tap on a key or value starts typing: a double tap is hard to hit with gloves.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(m_tree, &QTreeView::clicked, m_tree, [this](const QModelIndex &index) {
        // Asking the view to edit a cell that is not editable would only fail, so the model's
        // flags are checked first.
        if (m_model->flags(index) & Qt::ItemIsEditable)
            m_tree->edit(index);
    });
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(JsonTreeModel::keyColumn, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(JsonTreeModel::valueColumn, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(JsonTreeModel::kindColumn, QHeaderView::ResizeToContents);
    // Connected after `setModel`, which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &JsonEditorPage::updateRowControls);
    // A changed value can also change what the kind box must show, so the controls follow data
    // changes and not only the selection.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &JsonEditorPage::updateRowControls);
    connect(m_model, &QAbstractItemModel::modelReset, this, &JsonEditorPage::updateRowControls);

    m_text->setObjectName(QStringLiteral("jsonText"));
    connect(m_text, &QPlainTextEdit::textChanged, this, &JsonEditorPage::textChanged);

    m_views->addWidget(m_tree);
    m_views->addWidget(m_text);
    m_problem->setObjectName(QStringLiteral("jsonProblem"));
    m_problem->setWordWrap(true);
    m_problem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_problem->setVisible(false);
    contentLayout()->addWidget(m_problem);
    contentLayout()->addWidget(m_views, 1);

    auto *buttons = new QHBoxLayout;
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setEnabled(false);
    auto *back = new QPushButton(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    m_add->setObjectName(QStringLiteral("addButton"));
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_kindLabel->setObjectName(QStringLiteral("kindLabel"));
    m_kindBox->setObjectName(QStringLiteral("kindBox"));
    // Each entry carries its kind as a number, by which `updateRowControls` finds the entry and
    // `chooseKind` reads it back, so the order of the list does not matter.
    for (const JsonKind kind : jsonKinds())
        m_kindBox->addItem(jsonKindName(kind), int(kind));
    m_kindLabel->setBuddy(m_kindBox);
    m_mode->setObjectName(QStringLiteral("modeButton"));
    m_mode->setEnabled(false);
    buttons->addWidget(m_save);
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addSpacing(8);
    buttons->addWidget(m_kindLabel);
    buttons->addWidget(m_kindBox);
    buttons->addSpacing(8);
    buttons->addWidget(m_mode);
    contentLayout()->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &JsonEditorPage::save);
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    connect(m_add, &QPushButton::clicked, this, &JsonEditorPage::add);
    connect(m_remove, &QPushButton::clicked, this, &JsonEditorPage::remove);
    // `activated` comes only from the operator's choice. `updateRowControls` sets the index in
    // code, which must not count as a change of kind.
    connect(m_kindBox, &QComboBox::activated, this, &JsonEditorPage::chooseKind);
    connect(m_mode, &QPushButton::clicked, this, &JsonEditorPage::switchMode);
    // A settings file's path can be wider than the screen: the bar must not widen the page for it.
    if (auto *title = appBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"))) {
        // With the horizontal policy `Ignored` the label's text no longer asks for width; the
        // filter then lets `fitTitle` realign it at each resize.
        title->setSizePolicy(QSizePolicy::Ignored, title->sizePolicy().verticalPolicy());
        title->installEventFilter(this);
    }
    // Each edit in the tree replaces the bytes to be saved with the whole document on a single
    // line.
    connect(m_model, &JsonTreeModel::edited, this,
            [this] { m_editedText = QByteArray::fromStdString(m_model->document().dump()); });
    // Nothing has been read or selected yet, so this turns the row controls off until `load` has
    // its text.
    updateRowControls();
    load();
}

bool JsonEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->objectName() == QLatin1String("appBarTitle"))
        fitTitle();
    // The event is only watched, not consumed: the label still handles its own resize.
    return Page::eventFilter(watched, event);
}

void JsonEditorPage::fitTitle()
{
    auto *title = appBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"));
    if (!title)
        return;
    // Too long for the bar, the path shows its end, where the file's own name is.
    const bool fits = title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width();
    title->setAlignment((fits ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
}

bool JsonEditorPage::isTextMode() const
{
    return m_views->currentWidget() == m_text;
}

// Gives the message only while it is on screen and is not the good one: with "Valid JSON" showing,
// the result is empty. `isVisible` is also false while the page itself is hidden.
QString JsonEditorPage::problem() const
{
    return m_problem->isVisible() && m_problem->property("tone").toString() != QLatin1String("good") ? m_problem->text()
                                                                                                     : QString();
}

void JsonEditorPage::load()
{
    runFlow(
        JsonFile::readText(m_path),
        [this](const QByteArray &text) {
            // Set for a broken file too, since its text can be mended and saved. It comes before
            // `setDocument` because `updateRowControls`, which runs on a model reset, enables Add
            // by it.
            m_contentRead = true;
            m_save->setEnabled(true);
            m_mode->setEnabled(true);
            JsonSyntaxError error;
            if (std::optional<ordered_json> document = parseJsonText(text, &error)) {
                m_model->setDocument(*document);
                // The file's own bytes, not a dump: saving without an edit writes back exactly
                // what was read. Assigned after `setDocument`, so nothing emitted while the model
                // fills can replace it.
                m_editedText = text;
                m_tree->expandAll();
                return;
            }
            // A broken file opens as text, so that it can be mended on the station. Its text as
            // shown may already be JSON (bytes that are no UTF-8 show as replacement characters).
            showText(QString::fromUtf8(text));
            // `showText` keeps `textChanged` quiet, so the check is made here. It sets
            // `m_textIsJson`, and if the shown text does parse, it can be saved without a further
            // edit.
            if (ordered_json shown; checkText(false, &shown))
                m_editedText = QByteArray::fromStdString(shown.dump());
            // Reports the error from the file's bytes, even when the text as shown has just passed
            // the check.
            showSyntaxError(error, true);
        },
        [this](const QString &text, const std::exception_ptr &) { showProblem(text); });
}

void JsonEditorPage::showProblem(const QString &text)
{
    // Nothing was read, so there is nothing that could be saved over the file.
    m_problem->setText(text);
    setTone(m_problem, "bad");
    m_problem->setVisible(true);
    // The message takes over the space of the hidden views.
    contentLayout()->setStretchFactor(m_problem, 1);
    m_views->setVisible(false);
    m_save->setEnabled(false);
    m_mode->setEnabled(false);
    m_add->setEnabled(false);
    showWarningNotification(this, text);
}

void JsonEditorPage::save()
{
    if (isLoading() || !m_contentRead)
        return;
    // Must come before `m_editedText` is read: committing an open cell editor changes the model,
    // whose `edited` signal refreshes those bytes.
    commitTyping();
    // While the text does not parse, `m_editedText` still holds the last version that did. Writing
    // it would silently drop what is on screen, so the error is shown and the page stays open.
    if (isTextMode() && !m_textIsJson) {
        checkText(true);
        return;
    }
    // The page closes only once the write has finished.
    runFlow(JsonFile::write(m_path, m_editedText), [this] { leave(); });
}

// Tree

QModelIndex JsonEditorPage::selectedRow() const
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(JsonTreeModel::keyColumn);
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

// An invalid index stands for the document itself, which has no row, so it clears the selection.
void JsonEditorPage::selectRow(const QModelIndex &index)
{
    if (!index.isValid()) {
        m_tree->selectionModel()->clearSelection();
        return;
    }
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_tree->scrollTo(index);
}

void JsonEditorPage::updateRowControls()
{
    const QModelIndex row = selectedRow();
    // The document itself is no member or item: it stays.
    const bool isDocument = row.isValid() && !row.parent().isValid() && !m_model->isContainer({});
    m_add->setEnabled(m_contentRead);
    m_remove->setEnabled(row.isValid() && !isDocument);
    m_kindBox->setEnabled(row.isValid());
    m_kindLabel->setEnabled(row.isValid());
    // Without a selection the index is -1, which leaves the box blank.
    m_kindBox->setCurrentIndex(row.isValid() ? m_kindBox->findData(int(m_model->kindOf(row))) : -1);
}

// Callers run this before they read the selection or the document, because the commit changes the
// model. It does nothing when the focus is outside the tree, as in text mode.
void JsonEditorPage::commitTyping()
{
    // A value still being typed counts: its editor hands it to the model when it loses the focus.
    if (QWidget *focused = QApplication::focusWidget(); focused && m_tree->isAncestorOf(focused))
        focused->clearFocus();
}

void JsonEditorPage::add()
{
    commitTyping();
    const QModelIndex selected = selectedRow();
    // Into the object or list that is chosen, otherwise right after the chosen member or item.
    QModelIndex container = selected;
    int row = -1;
    if (selected.isValid() && !m_model->isContainer(selected)) {
        container = selected.parent();
        // With the third item chosen, `row()` is 2 and the new one goes in at 3. When a container
        // is chosen, or nothing is, `row` stays -1.
        row = selected.row() + 1;
    }
    // With nothing selected the container is the invalid index, the document itself, so this also
    // stops adding to a document that is a single value.
    if (!m_model->isContainer(container)) {
        showWarningNotification(this, QStringLiteral("The document is a single value: make it an object or a list first"));
        return;
    }
    // Members need a key that is not yet taken in their object; items of a list get none.
    const bool member = m_model->kindOf(container) == JsonKind::object;
    const QModelIndex added = m_model->addChild(container, row, member ? m_model->freeKey(container) : QString());
    if (!added.isValid())
        return;
    // Opened first, so that the new row is visible when it is selected and its editor opens.
    m_tree->expand(container);
    selectRow(added);
    // The new member wants its name first, a new item its value.
    m_tree->edit(added.siblingAtColumn(member ? JsonTreeModel::keyColumn : JsonTreeModel::valueColumn));
}

void JsonEditorPage::remove()
{
    commitTyping();
    const QModelIndex selected = selectedRow();
    // The button's state carries the rule that the document's own row stays, so it is tested here
    // as well.
    if (!selected.isValid() || !m_remove->isEnabled())
        return;
    // The confirmation may be answered after the tree has changed. A persistent index follows its
    // row to a new place and turns invalid if the row goes.
    auto removeIt = [this, row = QPersistentModelIndex(selected)] {
        if (!row.isValid())
            return;
        // Parent and position are taken before the removal, which makes `row` invalid.
        const QModelIndex parent = row.parent();
        const int at = row.row();
        m_model->removeRows(at, 1, parent);
        // The row that took its place, else the one before, else the object or list it was in.
        const int rows = m_model->rowCount(parent);
        // Of three rows, removing the one at 2 leaves two and selects min(2, 1) = 1; removing the
        // one at 0 selects the new row 0. With none left the parent is selected, or nothing if
        // that is the document.
        selectRow(rows > 0 ? m_model->index(std::min(at, rows - 1), JsonTreeModel::keyColumn, parent) : parent);
    };
    // Single values and empty objects or lists go without a question.
    if (m_model->rowCount(selected) == 0) {
        removeIt();
        return;
    }
    // A whole branch goes only when asked twice.
    const QString what = selected.data().toString();
    const QString content = selected.siblingAtColumn(JsonTreeModel::valueColumn).data().toString();
    // Both texts go in with one `arg` call, so a key that itself contains `%2` is not taken for a
    // placeholder.
    confirmThen(QStringLiteral("Remove \u201C%1\u201D with its %2?").arg(what, content), QStringLiteral("Remove"),
                QStringLiteral("Remove"), removeIt);
}

void JsonEditorPage::chooseKind(int entry)
{
    commitTyping();
    const QModelIndex selected = selectedRow();
    if (!selected.isValid()) {
        // The box already shows the entry picked; this sets it back to blank.
        updateRowControls();
        return;
    }
    const auto kind = JsonKind(m_kindBox->itemData(entry).toInt());
    // The document itself changing between a single value and an object or list is shown anew.
    const QPersistentModelIndex row(selected);
    // An empty string means the kind was changed. If the model rebuilt its rows in doing so, the
    // persistent index is invalid and there is nothing to expand.
    const QString refusal = m_model->changeKind(selected, kind);
    if (!refusal.isEmpty())
        showWarningNotification(this, refusal);
    else if (row.isValid())
        m_tree->expand(row);
    // After a refusal the box still shows the kind that was picked, so it is set back to the row's
    // actual one.
    updateRowControls();
}

// Text

void JsonEditorPage::showText(const QString &text)
{
    // `setPlainText` emits `textChanged` at once. Without this flag, merely showing the text would
    // replace `m_editedText` with a fresh dump.
    m_settingText = true;
    m_text->setPlainText(text);
    m_settingText = false;
    m_views->setCurrentWidget(m_text);
    m_mode->setText(QStringLiteral("As tree"));
    for (QWidget *treeOnly : {static_cast<QWidget *>(m_add), static_cast<QWidget *>(m_remove),
                              static_cast<QWidget *>(m_kindLabel), static_cast<QWidget *>(m_kindBox)})
        treeOnly->setVisible(false);
}

// Text that does not parse keeps the page in text mode with a loud error. The document is parsed
// again from the editor, so the tree starts from what is on screen.
void JsonEditorPage::showTree()
{
    ordered_json document;
    if (!checkText(true, &document))
        return;
    m_model->setDocument(document);
    m_tree->expandAll();
    m_views->setCurrentWidget(m_tree);
    m_mode->setText(QStringLiteral("As text"));
    // `checkText` has just shown "Valid JSON", which says nothing useful above the tree.
    m_problem->setVisible(false);
    for (QWidget *treeOnly : {static_cast<QWidget *>(m_add), static_cast<QWidget *>(m_remove),
                              static_cast<QWidget *>(m_kindLabel), static_cast<QWidget *>(m_kindBox)})
        treeOnly->setVisible(true);
    updateRowControls();
}

void JsonEditorPage::switchMode()
{
    if (!m_contentRead)
        return;
    if (isTextMode()) {
        showTree();
        return;
    }
    commitTyping();
    // Indented, one member a line: the file as the station last wrote it is a single line.
    showText(QString::fromStdString(m_model->document().dump(4)));
    // Sets `m_textIsJson` for the new text, without which `save` could refuse it. The result is
    // not taken up: switching the view is no edit, and `m_editedText` stays as it was.
    checkText(false);
}

void JsonEditorPage::textChanged()
{
    if (m_settingText)
        return;
    // Runs on each keystroke, hence quietly. While the text is broken halfway through an edit, the
    // last valid version is kept.
    if (ordered_json document; checkText(false, &document))
        m_editedText = QByteArray::fromStdString(document.dump());
}

// Updates `m_textIsJson` and the message on every call. `document` may be null, and it is left
// untouched when the text does not parse.
bool JsonEditorPage::checkText(bool loud, ordered_json *document)
{
    JsonSyntaxError error;
    std::optional<ordered_json> read = parseJsonText(editorText(m_text), &error);
    m_textIsJson = read.has_value();
    if (!m_textIsJson) {
        showSyntaxError(error, loud);
        return false;
    }
    if (document)
        *document = std::move(*read);
    m_problem->setText(QStringLiteral("Valid JSON"));
    setTone(m_problem, "good");
    m_problem->setVisible(true);
    // Takes away the mark an earlier error left on its line.
    m_text->setExtraSelections({});
    return true;
}

void JsonEditorPage::showSyntaxError(const JsonSyntaxError &error, bool loud)
{
    const QString text = QDir::toNativeSeparators(m_path) + QStringLiteral(" is not valid JSON: ") + error.text();
    m_problem->setText(text);
    setTone(m_problem, "bad");
    m_problem->setVisible(true);
    if (loud)
        showWarningNotification(this, text);
    // The line the reader stopped on stands out; the cursor goes there when the technician asked.
    const QTextBlock block = m_text->document()->findBlockByNumber(error.line - 1);
    if (!block.isValid())
        return;
    QTextCursor place(block);
    // Columns count from 1 as well. A block's length includes its line end, so `abc` has length 4,
    // and column 9 gives min(8, 3) = 3, the end of the line and not a place in the next one.
    place.setPosition(block.position() + std::min(error.column - 1, block.length() - 1));
    QTextEdit::ExtraSelection mark;
    mark.cursor = place;
    mark.format.setBackground(QColor(0xFF, 0xCD, 0xD2));
    // The cursor selects no characters; this property is what spreads the colour over the whole
    // line.
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    m_text->setExtraSelections({mark});
    // A quiet check runs while the technician types, and moving the cursor then would interrupt
    // the typing.
    if (!loud)
        return;
    m_text->setTextCursor(place);
    m_text->ensureCursorVisible();
}
