#pragma once

#include "core/data/json_types.h"
#include "core/settings/json_kind.h"

#include <QAbstractItemModel>

#include <memory>

#include <nlohmann/json.hpp>

/// A JSON document as a tree of keys and values for a tree view: members of objects and items of
/// arrays are rows, with their key, value and kind. Values of scalars and keys of object members can
/// be edited, a value can change its kind, members and items can be added and removed; everything
/// else passes through untouched, so `document()` gives back the document it was given, with its
/// key order, its number kinds (2 stays 2, 2.0 stays 2.0) and its text, plus the edits.
class JsonTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { keyColumn, valueColumn, kindColumn, columnCount_ };

    explicit JsonTreeModel(QObject *parent = nullptr);
    ~JsonTreeModel() override;

    void setDocument(const ordered_json &document);
    ordered_json document() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// A value typed over a text stays a text. Typed over a number, true, false or null it is read as
    /// JSON: a number, true, false or null keeps that kind, anything else becomes a text. A key must
    /// be non-empty and unique among its object's members.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    /// Removes members or items; the document itself (an invalid parent's only row when it is a
    /// single value) stays.
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    /// The row's value as the kind chooser names it.
    JsonKind kindOf(const QModelIndex &index) const;
    /// Gives the row's value another kind (see changeJsonKind): "" when done, otherwise why not.
    QString changeKind(const QModelIndex &index, JsonKind kind);
    /// Whether the row (an invalid index: the document) is an object or list, which takes members or items.
    bool isContainer(const QModelIndex &index) const;
    /// Adds null to the object or list `container` (invalid: the document) at `row` (-1: last), as
    /// a member named `key` in an object; the new row's key cell, invalid when `container` is no
    /// object or list or the key is empty or taken.
    QModelIndex addChild(const QModelIndex &container, int row = -1, const QString &key = {});
    /// A key no member of the object `container` has yet: "new member", "new member 2", ….
    QString freeKey(const QModelIndex &container) const;

Q_SIGNALS:
    /// The document changed: a key or value edited, a kind changed, a row added or removed.
    void edited();

private:
    struct Node;

    Node *nodeOf(const QModelIndex &index) const;
    static std::unique_ptr<Node> build(const ordered_json &json, const QString &key, Node *parent, int row);
    static void fill(Node &node, const ordered_json &json);
    static void renumber(Node &node, std::size_t from);
    void changedAround(const QModelIndex &parentIndex, int row);
    static ordered_json toJson(const Node &node);

    std::unique_ptr<Node> m_root;
};
