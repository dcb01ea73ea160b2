#pragma once

#include "core/settings/app_settings.h"

#include <QString>

/// How the station reaches the broker; built by `AmqpClient::init` from the rabbit settings.
struct AmqpConnectionSettings {
    QString host;
    int port = 5672;
    QString virtualHost;
    QString username;
    QString password;
    /// Connection attempts before giving up, and the pause between two of them.
    int maxAttempts = 10;
    int attemptPauseMs = 1500;
    /// Bounds on each blocking step, so a silent peer cannot hold a worker forever.
    int connectTimeoutMs = 3000;
    int handshakeTimeoutMs = 5000;
    int rpcTimeoutMs = 10000;

    static AmqpConnectionSettings fromRabbit(const RabbitSettings &rabbit);

    /// "host:port/vhost" for messages; never includes the credentials.
    QString describe() const;
};
