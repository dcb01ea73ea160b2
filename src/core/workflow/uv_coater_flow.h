#pragma once

#include "core/data/basket.h"
#include "core/data/press_sheet.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class PressSheetsApi;
class RestClient;

/// The UV coating files of a press basket: which sheets it holds, where each sheet's files go in
/// the folder kept for the basket's substrate size, and their downloads.
class UvCoaterFlow
{
public:
    /// One UV file to fetch: the sheet's address for it and where it goes.
    struct UvFile {
        int pressSheetId = 0;
        QString url;
        QString path;
    };

    /// What became of one download.
    struct Download {
        enum class Outcome {
            written,
            /// The file was there when the answer came, with the same bytes; it is left as it is.
            alreadyThere,
            /// Another file of that name was there (an older one): the download took its place.
            replaced,
            /// The server answered with an error status, or the sheet has no address for the file.
            refused,
            /// The answer was not a whole PDF document (a broken or cut-off answer).
            notPdf,
            /// The request never got an answer.
            requestFailed,
            writeFailed,
        };
        UvFile file;
        Outcome outcome = Outcome::refused;
        /// Why it failed, for the outcomes that are failures.
        QString failure;
    };

    /// folder + "/" + id + "_uv_front.pdf" ("/" on every platform).
    static QString frontFilePath(const QString &folder, int pressSheetId);
    /// folder + "/" + id + "_uv_back.pdf".
    static QString backFilePath(const QString &folder, int pressSheetId);
    /// The substrate with its size, as "Cardstock 14pt (12.0x18.0)".
    static QString substrateText(const Basket &basket);
    /// The files to fetch for these sheets into `folder`: each front file, and the back file of a
    /// sheet that has a UV back address, sheet by sheet.
    static QList<UvFile> filesOf(const QList<PressSheet> &sheets, const QString &folder);
    /// A whole PDF document: the header at the start and the end-of-file mark near the end.
    static bool isPdf(const QByteArray &bytes);

    /// Requests go out through `pressSheetsApi`, downloads through `downloads`; both outlive every
    /// request.
    UvCoaterFlow(PressSheetsApi &pressSheetsApi, RestClient &downloads);
    /// The press sheets of the basket's jobs (by their outer id), all requested at once, in job order.
    /// Fails with the first failure once every request has ended.
    QCoro::Task<QList<PressSheet>> fetchPressSheets(Basket basket);

    /// Downloads one UV file (a plain request on `client`, which outlives it) and writes it unless a
    /// file of that name with the same bytes exists by the time the answer is in. Never throws: every failure is in the
    /// outcome, so downloads may run on after whoever started them is gone.
    static QCoro::Task<Download> download(RestClient &client, UvFile file);
    /// `download` on the flow's client: it runs on when the flow is gone.
    QCoro::Task<Download> startDownload(UvFile file) const;

private:
    PressSheetsApi &m_pressSheetsApi;
    RestClient &m_downloads;
};
