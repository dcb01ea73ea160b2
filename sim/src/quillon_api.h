#pragma once

#include "http_server.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

class SiteState;

/// The order-management server of one site: press sheets and positions, order
/// items, components, product boxes, ship groups, bins, labels, notes, printers.
class QuillonApi
{
public:
    explicit QuillonApi(SiteState &state) : m_state(state) {}

    /// `rest` holds the path segments after "/quillon/<site>/api".
    HttpResponse handle(const HttpRequest &request, const QString &siteCode, const QStringList &rest);

private:
    HttpResponse pressSheets(const HttpRequest &request, ordered_json &site, const QStringList &rest);
    HttpResponse orderItems(const HttpRequest &request, ordered_json &site, const QStringList &rest);
    HttpResponse orders(const HttpRequest &request, ordered_json &site, const QStringList &rest);
    HttpResponse components(const HttpRequest &request, ordered_json &site, const QStringList &rest);
    HttpResponse productBoxes(const HttpRequest &request, ordered_json &site, const QStringList &rest);
    HttpResponse shipGroups(const HttpRequest &request, ordered_json &site, const QStringList &rest);
    HttpResponse bins(const HttpRequest &request, ordered_json &site, const QStringList &rest);

    HttpResponse transition(const HttpRequest &request, ordered_json &entity, const QString &what);
    HttpResponse note(const HttpRequest &request, const QString &kind, const QString &id);
    /// Creates a product box for an order item; positions may be empty.
    HttpResponse createBox(ordered_json &site, const ordered_json &body, ordered_json &orderItem,
                           const ordered_json &sheetId, const ordered_json &positions);
    ordered_json *shipGroupByCode(ordered_json &site, const QString &code);
    /// The bin the boxes of an order go to: the one holding the order, else the first free one.
    std::string binFor(ordered_json &site, qint64 order);
    void addBoxToGroup(ordered_json &site, ordered_json &group, ordered_json &box);

    SiteState &m_state;
    QString m_site;
};
