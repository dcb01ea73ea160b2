/*
 * Posts a text note to a product box, ship group, press sheet or component. The public methods
 * differ only in the path and failure text they prepare; the private sendNote does the request for
 * all four.
 */
#include "core/api/quillon/notes_api.h"

#include "core/data/json_reader.h"
#include "core/network/rest_client.h"

QCoro::Task<bool> NotesApi::sendProductBoxNote(QString barcode, QString message)
{
    // The barcode is encoded here, because sendNote receives a finished path and can no longer
    // tell a slash inside a barcode from a separator.
    co_return co_await sendNote(QStringLiteral("/api/product-boxes/") + segment(barcode) + QStringLiteral("/notes"), message,
                    QStringLiteral("Cannot send note about product box ") + barcode);
}

QCoro::Task<bool> NotesApi::sendShipGroupNote(QString id, QString message)
{
    // The operator-facing words are those of product boxes on purpose: one wording for every box note.
    co_return co_await sendNote(QStringLiteral("/api/ship-groups/") + segment(id) + QStringLiteral("/notes"), message,
                    QStringLiteral("Cannot send note about product box ") + id);
}

QCoro::Task<bool> NotesApi::sendPressSheetNote(qint64 id, QString message)
{
    co_return co_await sendNote(QStringLiteral("/api/press-sheets/") + segment(id) + QStringLiteral("/notes"), message,
                    QStringLiteral("Cannot send note about press sheet ") + QString::number(id));
}

QCoro::Task<bool> NotesApi::sendComponentNote(QString barcode, QString message)
{
    co_return co_await sendNote(QStringLiteral("/api/components/") + segment(barcode) + QStringLiteral("/notes"), message,
                    QStringLiteral("Cannot send note about product box ") + barcode);
}

// Expects variable path parts to be encoded already. True is the only value it returns, so it
// carries no detail about the note.
QCoro::Task<bool> NotesApi::sendNote(QString encodedPath, QString message, QString context)
{
    const ordered_json body{{"message", toJsonText(message)}};
    const HttpResponse response =
        co_await restClient().post(endpoint(encodedPath), bodyText(body), createWexleyAuthNetworkHeaders());
    // A note counts as sent only with 201; even a 200 does not match.
    expectStatus(response, 201, context);
    co_return true;
}
