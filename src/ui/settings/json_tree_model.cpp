/*
 * Holds a JSON document as a tree of nodes and presents it to Qt views as rows with a key, a value
 * and a kind cell. fill() and build() turn JSON into nodes, toJson() turns them back, and in
 * between the edits work directly on the nodes. An index carries a raw pointer to its node, and
 * nodeOf() maps an invalid index to the document itself. Structural changes therefore sit between
 * the matching begin and end calls of QAbstractItemModel and keep a node's row equal to its place
 * among its siblings. Edits that change something end with edited(), while setDocument() only
 * resets the model.
 */
#include "ui/settings/json_tree_model.h"

#include <algorithm>
#include <vector>

// Children are held by unique_ptr so that a node keeps its address when the vector grows or
// shifts; indexes and the children's parent pointers rely on that address.
struct JsonTreeModel::Node {
    enum class Kind { object, array, scalar };
    Kind kind = Kind::scalar;
    /// The member's name; unused for array items and the document itself.
    QString key;
    /// The value of a scalar.
    ordered_json scalar;
    Node *parent = nullptr;
    // Position in parent->children, stored so that parent() can make an index without searching.
    // Inserting or erasing siblings makes it stale until renumber() has run.
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

QString kindText(const ordered_json &value)
{
    switch (value.type()) {
    case ordered_json::value_t::string:
        return QStringLiteral("text");
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned:
        return QStringLiteral("whole number");
    case ordered_json::value_t::number_float:
        return QStringLiteral("decimal number");
    case ordered_json::value_t::boolean:
        return QStringLiteral("true/false");
    case ordered_json::value_t::null:
        return QStringLiteral("null");
    default:
        return {};
    }
}

// A string appears without its JSON quotes, so the text "2" and the number 2 look alike in this
// cell and only the kind cell tells them apart.
QString valueText(const ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString count(std::size_t n, const char *noun)
{
    return QStringLiteral("%1 %2%3").arg(QString::number(n), QLatin1String(noun), n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

JsonTreeModel::JsonTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(build(ordered_json::object(), {}, nullptr, 0))
{
}

// Defined here because unique_ptr needs the complete Node to delete it, and the header only
// declares it.
JsonTreeModel::~JsonTreeModel() = default;

std::unique_ptr<JsonTreeModel::Node> JsonTreeModel::build(const ordered_json &json, const QString &key, Node *parent,
                                                          int row)
{
    auto node = std::make_unique<Node>();
    node->key = key;
    node->parent = parent;
    node->row = row;
    fill(*node, json);
    return node;
}

// Replaces kind and content in place and leaves key, parent and row alone, so changeKind() can use
// it on a node that indexes already point to. `json` must not be the node's own scalar, which is
// reset before `json` is read.
void JsonTreeModel::fill(Node &node, const ordered_json &json)
{
    node.children.clear();
    node.scalar = nullptr;
    if (json.is_object()) {
        node.kind = Node::Kind::object;
        for (const auto &member : json.items())
            node.children.push_back(
                build(member.value(), QString::fromStdString(member.key()), &node, int(node.children.size())));
    } else if (json.is_array()) {
        node.kind = Node::Kind::array;
        for (const ordered_json &item : json)
            node.children.push_back(build(item, {}, &node, int(node.children.size())));
    } else {
        node.kind = Node::Kind::scalar;
        node.scalar = json;
    }
}

void JsonTreeModel::renumber(Node &node, std::size_t from)
{
    for (std::size_t row = from; row < node.children.size(); ++row)
        node.children[row]->row = int(row);
}

// Members are written in row order, which ordered_json keeps. Keys have to be unique within an
// object: a second one would overwrite the first one's value here, which is why setData() and
// addChild() refuse taken keys.
ordered_json JsonTreeModel::toJson(const Node &node)
{
    switch (node.kind) {
    case Node::Kind::object: {
        ordered_json json = ordered_json::object();
        for (const auto &child : node.children)
            json[child->key.toStdString()] = toJson(*child);
        return json;
    }
    case Node::Kind::array: {
        ordered_json json = ordered_json::array();
        for (const auto &child : node.children)
            json.push_back(toJson(*child));
        return json;
    }
    case Node::Kind::scalar:
        break;
    }
    return node.scalar;
}

void JsonTreeModel::setDocument(const ordered_json &document)
{
    // Replacing the root deletes the old nodes, so a reset is needed to make views drop the
    // indexes that point to them.
    beginResetModel();
    m_root = build(document, {}, nullptr, 0);
    endResetModel();
}

ordered_json JsonTreeModel::document() const
{
    return toJson(*m_root);
}

JsonTreeModel::Node *JsonTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

// A document that is a single value shows as one row of its own; otherwise the rows at the top are
// the document's members or items.
QModelIndex JsonTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount_ || row < 0)
        return {};
    if (!parent.isValid() && m_root->kind == Node::Kind::scalar)
        return row == 0 ? createIndex(0, column, m_root.get()) : QModelIndex();
    const Node *node = nodeOf(parent);
    if (parent.isValid() && parent.column() != keyColumn)
        return {};
    if (row >= int(node->children.size()))
        return {};
    return createIndex(row, column, node->children[std::size_t(row)].get());
}

QModelIndex JsonTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const Node *parent = nodeOf(index)->parent;
    // A top-level row's parent is the root, which has no row, so views get an invalid index. In a
    // single-value document the node is the root and has no parent at all.
    if (!parent || parent == m_root.get())
        return {};
    return createIndex(parent->row, keyColumn, const_cast<Node *>(parent));
}

int JsonTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root->kind == Node::Kind::scalar ? 1 : int(m_root->children.size());
    if (parent.column() != keyColumn)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int JsonTreeModel::columnCount(const QModelIndex &) const
{
    return columnCount_;
}

QVariant JsonTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Node *node = nodeOf(index);
    switch (index.column()) {
    case keyColumn:
        // Must come before the next test: the root has no parent to ask.
        if (node == m_root.get())
            return QStringLiteral("value");
        if (node->parent->kind == Node::Kind::array)
            return QStringLiteral("[%1]").arg(node->row);
        return node->key;
    case valueColumn:
        if (node->kind == Node::Kind::object)
            return role == Qt::DisplayRole ? count(node->children.size(), "member") : QVariant();
        if (node->kind == Node::Kind::array)
            return role == Qt::DisplayRole ? count(node->children.size(), "item") : QVariant();
        return valueText(node->scalar);
    case kindColumn:
        if (node->kind == Node::Kind::object)
            return QStringLiteral("object");
        if (node->kind == Node::Kind::array)
            return QStringLiteral("list");
        return kindText(node->scalar);
    default:
        return {};
    }
}

QVariant JsonTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case keyColumn:
        return QStringLiteral("Key");
    case valueColumn:
        return QStringLiteral("Value");
    case kindColumn:
        return QStringLiteral("Kind");
    default:
        return {};
    }
}

Qt::ItemFlags JsonTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Node *node = nodeOf(index);
    // The parent check covers a single-value document, whose root has none. Item numbers of a list
    // come from the row and can't be edited.
    const bool memberKey = index.column() == keyColumn && node->parent && node->parent->kind == Node::Kind::object;
    const bool scalarValue = index.column() == valueColumn && node->kind == Node::Kind::scalar;
    if (memberKey || scalarValue)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool JsonTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Node *node = nodeOf(index);
    const QString text = value.toString();
    if (index.column() == keyColumn) {
        // Tested before the rules for new keys, so leaving a key as it is succeeds even when the
        // file holds an empty one, and emits nothing.
        if (text == node->key)
            return true;
        if (text.isEmpty())
            return false;
        for (const auto &sibling : node->parent->children)
            if (sibling.get() != node && sibling->key == text)
                return false;
        node->key = text;
    } else {
        ordered_json typed;
        if (node->scalar.is_string()) {
            // Not parsed: 12 typed over "abc" becomes the text "12".
            typed = text.toStdString();
        } else {
            // With exceptions off, text that is no JSON comes back as discarded instead of
            // throwing. Typed over 5, 7 gives a number, abc a text, and [1] also a text, since a
            // container here would need rows inserted below it.
            typed = ordered_json::parse(text.toStdString(), nullptr, false);
            if (typed.is_discarded() || typed.is_structured())
                typed = text.toStdString();
        }
        // Compared as written: 2 and 2.0 are equal numbers but not the same value here.
        if (typed.dump() == node->scalar.dump())
            return true;
        node->scalar = typed;
    }
    Q_EMIT dataChanged(index.siblingAtColumn(keyColumn), index.siblingAtColumn(kindColumn));
    Q_EMIT edited();
    return true;
}

bool JsonTreeModel::isContainer(const QModelIndex &index) const
{
    return nodeOf(index)->kind != Node::Kind::scalar;
}

JsonKind JsonTreeModel::kindOf(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    // An object or list has to be answered from the node's kind, as its scalar field holds null
    // and not its content.
    switch (node->kind) {
    case Node::Kind::object:
        return JsonKind::object;
    case Node::Kind::array:
        return JsonKind::list;
    case Node::Kind::scalar:
        break;
    }
    return jsonKindOf(node->scalar);
}

// Works on a JSON copy of the value: changeJsonKind() gives either a new value or a refusal, which
// is passed on with nothing changed.
QString JsonTreeModel::changeKind(const QModelIndex &index, JsonKind kind)
{
    Node *node = nodeOf(index);
    const ordered_json before = toJson(*node);
    const JsonKindChange change = changeJsonKind(before, kind);
    if (!change.value)
        return change.refusal;
    // The same text means nothing to do, so no signal marks the document as edited.
    if (change.value->dump() == before.dump())
        return {};
    if (node == m_root.get()) {
        // The document itself: a single value shows as a row of its own, an object or list as its rows.
        beginResetModel();
        fill(*node, *change.value);
        endResetModel();
    } else {
        const QModelIndex keyIndex = index.siblingAtColumn(keyColumn);
        // Only an empty object or list changes its kind, so rows only ever appear (a value that
        // became the one item of a list).
        const int added = change.value->is_structured() ? int(change.value->size()) : 0;
        // The range must be announced before fill() creates the rows; one new item gives first 0
        // and last 0.
        if (added > 0)
            beginInsertRows(keyIndex, 0, added - 1);
        fill(*node, *change.value);
        if (added > 0)
            endInsertRows();
        Q_EMIT dataChanged(keyIndex, index.siblingAtColumn(kindColumn));
    }
    Q_EMIT edited();
    return {};
}

QString JsonTreeModel::freeKey(const QModelIndex &container) const
{
    const Node *node = nodeOf(container);
    // Ends after at most one try more than there are members, because each try is a different key.
    // With "new member" taken, the second try gives "new member 2".
    for (int number = 1;; ++number) {
        const QString key = number == 1 ? QStringLiteral("new member") : QStringLiteral("new member %1").arg(number);
        const bool taken = std::any_of(node->children.cbegin(), node->children.cend(),
                                       [&key](const auto &child) { return child->key == key; });
        if (!taken)
            return key;
    }
}

QModelIndex JsonTreeModel::addChild(const QModelIndex &container, int row, const QString &key)
{
    // Callers may pass any cell of the row, but children hang from the key cell, so views must be
    // told about that one.
    const QModelIndex parentIndex = container.isValid() ? container.siblingAtColumn(keyColumn) : QModelIndex();
    if (!isContainer(parentIndex))
        return {};
    Node *parent = nodeOf(parentIndex);
    const bool member = parent->kind == Node::Kind::object;
    if (member) {
        const bool taken = std::any_of(parent->children.cbegin(), parent->children.cend(),
                                       [&key](const auto &child) { return child->key == key; });
        if (key.isEmpty() || taken)
            return {};
    }
    const int count = int(parent->children.size());
    // -1 and positions past the end both append.
    if (row < 0 || row > count)
        row = count;
    beginInsertRows(parentIndex, row, row);
    parent->children.insert(parent->children.begin() + row, build(nullptr, member ? key : QString(), parent, row));
    // The new node already has its row. Inserting at 1 among three items turns the old rows 1 and
    // 2 into 2 and 3, and this must be done before endInsertRows(), when views may call parent()
    // again.
    renumber(*parent, std::size_t(row) + 1);
    endInsertRows();
    changedAround(parentIndex, row);
    Q_EMIT edited();
    return index(row, keyColumn, parentIndex);
}

bool JsonTreeModel::removeRows(int row, int count, const QModelIndex &parent)
{
    const QModelIndex parentIndex = parent.isValid() ? parent.siblingAtColumn(keyColumn) : QModelIndex();
    // A single-value document has a row but is no container, so its removal is refused here.
    if (!isContainer(parentIndex))
        return false;
    Node *node = nodeOf(parentIndex);
    if (row < 0 || count <= 0 || row + count > int(node->children.size()))
        return false;
    // Qt expects the last row, not the count: row 2 and count 3 give 2 to 4. Erasing then deletes
    // the nodes with everything below them.
    beginRemoveRows(parentIndex, row, row + count - 1);
    node->children.erase(node->children.begin() + row, node->children.begin() + row + count);
    renumber(*node, std::size_t(row));
    endRemoveRows();
    changedAround(parentIndex, row);
    Q_EMIT edited();
    return true;
}

void JsonTreeModel::changedAround(const QModelIndex &parentIndex, int row)
{
    // The container's count ("3 items") and, in a list, the numbers of the items after the change.
    if (parentIndex.isValid())
        Q_EMIT dataChanged(parentIndex.siblingAtColumn(valueColumn), parentIndex.siblingAtColumn(valueColumn));
    const Node *node = nodeOf(parentIndex);
    // Skipped when nothing follows the change. Removing item 1 of four refreshes rows 1 and 2,
    // which were labelled [2] and [3] before.
    if (node->kind == Node::Kind::array && row < int(node->children.size()))
        Q_EMIT dataChanged(index(row, keyColumn, parentIndex), index(int(node->children.size()) - 1, keyColumn, parentIndex));
}
