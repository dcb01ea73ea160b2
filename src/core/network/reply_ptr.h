#pragma once

#include <QNetworkReply>

#include <memory>

/// Deletes a reply once control is back in the event loop: signals of the reply may still be on
/// their way when its owner lets go of it.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
/// A reply the station owns until it is done with it.
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;
