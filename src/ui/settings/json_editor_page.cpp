#include "ui/settings/json_editor_page.h"

#include "core/settings/json_file.h"
#include "core/base/error_text.h"
#include "ui/settings/json_tree_model.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

JsonEditorPage::JsonEditorPage(const PageContext &context, const QString &path, QWidget *parent)
    : Page(context, QStringLiteral("Json Editor: ") + path, parent)
    , m_path(path)
    , m_model(new JsonTreeModel(this))
    , m_tree(new QTreeView)
    , m_problem(new QLabel)
    , m_save(new QPushButton(QStringLiteral("Save")))
{
    setObjectName(QStringLiteral("jsonEditorPage"));
    m_tree->setObjectName(QStringLiteral("jsonTree"));
    m_tree->setModel(m_model);
    m_tree->setAlternatingRowColors(true);
    // One tap on a key or value starts typing: a double tap is hard to hit with gloves.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(m_tree, &QTreeView::clicked, m_tree, [this](const QModelIndex &index) {
        if (m_model->flags(index) & Qt::ItemIsEditable)
            m_tree->edit(index);
    });
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(JsonTreeModel::keyColumn, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(JsonTreeModel::valueColumn, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(JsonTreeModel::kindColumn, QHeaderView::ResizeToContents);
    m_problem->setObjectName(QStringLiteral("jsonProblem"));
    m_problem->setWordWrap(true);
    m_problem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_problem->setVisible(false);
    contentLayout()->addWidget(m_problem, 1);
    contentLayout()->addWidget(m_tree, 1);

    auto *buttons = new QHBoxLayout;
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setEnabled(false);
    auto *back = new QPushButton(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    buttons->addWidget(m_save);
    buttons->addWidget(back);
    buttons->addStretch(1);
    contentLayout()->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &JsonEditorPage::save);
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    // A settings file's path can be wider than the screen: the bar must not widen the page for it.
    if (auto *title = appBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"))) {
        title->setSizePolicy(QSizePolicy::Ignored, title->sizePolicy().verticalPolicy());
        title->installEventFilter(this);
    }
    connect(m_model, &JsonTreeModel::edited, this,
            [this] { m_editedText = QByteArray::fromStdString(m_model->document().dump()); });
    load();
}

bool JsonEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->objectName() == QLatin1String("appBarTitle"))
        fitTitle();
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

QString JsonEditorPage::problem() const
{
    return m_problem->isVisible() ? m_problem->text() : QString();
}

void JsonEditorPage::load()
{
    runFlow(
        JsonFile::readText(m_path),
        [this](const QByteArray &text) {
            try {
                m_model->setDocument(JsonFile::parse(text, m_path));
            } catch (...) {
                showProblem(errorText(std::current_exception()));
                return;
            }
            m_editedText = text;
            m_tree->expandAll();
            m_save->setEnabled(true);
        },
        [this](const QString &text, const std::exception_ptr &) { showProblem(text); });
}

void JsonEditorPage::showProblem(const QString &text)
{
    // Nothing was read, so there is nothing that could be saved over the file.
    m_problem->setText(text);
    m_problem->setVisible(true);
    m_tree->setVisible(false);
    m_save->setEnabled(false);
    showWarningNotification(this, text);
}

void JsonEditorPage::save()
{
    if (isLoading() || !m_save->isEnabled())
        return;
    // A value still being typed counts: its editor hands it to the model when it loses the focus.
    if (QWidget *focused = QApplication::focusWidget(); focused && m_tree->isAncestorOf(focused))
        focused->clearFocus();
    runFlow(JsonFile::write(m_path, m_editedText), [this] { leave(); });
}
