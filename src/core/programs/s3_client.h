#pragma once

#include "core/base/station_exception.h"
#include "core/programs/s3_object.h"
#include "core/programs/sig_v4_signer.h"
#include "core/settings/app_settings.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <functional>
#include <qcoro/qcorotask.h>

class PaperTrailClient;
class QNetworkAccessManager;

/// The program store: ListObjectsV2 and GetObject on one path-style bucket, signed with SigV4.
class S3Client
{
public:
    /// Bytes received so far, and the total (-1 while unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    /// `settings.host` is the endpoint URL ("https://s3.us-west-1.amazonaws.com"; a bare host
    /// name means https). Throws a program-store failure when the endpoint, bucket or keys are missing.
    /// Requests go out on `transport` and are logged to `log`; both outlive the client.
    S3Client(const AwsS3Settings &settings, QNetworkAccessManager &transport, PaperTrailClient &log);

    const AwsS3Settings &settings() const { return m_settings; }

    /// The objects whose keys start with `prefix`: one request, no continuation.
    QCoro::Task<QList<S3Object>> listObjects(QString prefix) const;
    /// The object's bytes, only once their SHA-256 equals the checksum the store keeps for them;
    /// a store that sends no checksum fails the download.
    QCoro::Task<QByteArray> getObject(QString key, Progress progress = {}) const;

    /// The signed request for a path (already encoded) and query, as it goes on the wire.
    QNetworkRequest signedRequest(const QByteArray &encodedPath, const QByteArray &query,
                                  const SigV4Signer::Headers &extraHeaders, const QDateTime &at) const;
    /// "/" + bucket + "/" + key, encoded once.
    QByteArray objectPath(const QString &key) const;

    /// Reads a ListObjectsV2 answer; throws a program-store failure when it is not one.
    static QList<S3Object> parseListing(const QByteArray &xml);
    /// The exception for an error answer: the store's code and message when the body has them.
    static StationException errorFor(const QString &operation, int status, const QByteArray &body);

private:
    AwsS3Settings m_settings;
    QNetworkAccessManager &m_transport;
    PaperTrailClient &m_log;
    QUrl m_endpoint;
    QByteArray m_hostHeader;
    SigV4Signer m_signer;
};
