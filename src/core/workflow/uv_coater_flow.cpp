/*
 * Fetches the press sheets of a basket, lists their UV files and downloads a file into its place
 * in a folder. `filesOf` pairs each address with a local path, and `startDownload` takes one such
 * pair. A download checks the address, the status and the content, in this order, before it
 * touches the disk, and reports request and write failures in its result instead of throwing them.
 */
#include "core/workflow/uv_coater_flow.h"

#include "core/api/quillon/press_sheets_api.h"
#include "core/base/error_text.h"
#include "core/network/rest_client.h"
#include "core/platform/all_answers.h"
#include "core/platform/background.h"
#include "core/platform/global.h"
#include "core/platform/safe_file.h"

#include <QFileInfo>
#include <QUrl>

#include <exception>
#include <optional>
#include <vector>

namespace {
// PDF readers look for the end-of-file mark within the last kilobyte.
constexpr qsizetype kTrailerWindow = 1024;
} // namespace

// Sheet 42 in folder `uv` gives `uv/42_uv_front.pdf`; a later download for the same sheet meets
// the same name.
QString UvCoaterFlow::frontFilePath(const QString &folder, int pressSheetId)
{
    return folder + QLatin1Char('/') + QString::number(pressSheetId) + QLatin1String("_uv_front.pdf");
}

QString UvCoaterFlow::backFilePath(const QString &folder, int pressSheetId)
{
    return folder + QLatin1Char('/') + QString::number(pressSheetId) + QLatin1String("_uv_back.pdf");
}

QString UvCoaterFlow::substrateText(const Basket &basket)
{
    return basket.substrate + QLatin1String(" (") + Global::substrateSize(basket.substrateWidth) + QLatin1Char('x')
        + Global::substrateSize(basket.substrateHeight) + QLatin1Char(')');
}

QList<UvCoaterFlow::UvFile> UvCoaterFlow::filesOf(const QList<PressSheet> &sheets, const QString &folder)
{
    QList<UvFile> files;
    for (const PressSheet &sheet : sheets) {
        // The front is listed even without an address, so that the download can report it as
        // missing; an empty back address just means no entry.
        files.append({sheet.id, sheet.uvFrontOriginalFile(), frontFilePath(folder, sheet.id)});
        if (!sheet.uvBackOriginalFile().isEmpty())
            files.append({sheet.id, sheet.uvBackOriginalFile(), backFilePath(folder, sheet.id)});
    }
    return files;
}

bool UvCoaterFlow::isPdf(const QByteArray &bytes)
{
    // Checking both ends catches a download cut off midway, which would still begin like a PDF. A
    // body shorter than the window is searched whole.
    return bytes.startsWith("%PDF-") && bytes.right(kTrailerWindow).contains("%%EOF");
}

UvCoaterFlow::UvCoaterFlow(PressSheetsApi &pressSheetsApi, RestClient &downloads)
    : m_pressSheetsApi(pressSheetsApi)
    , m_downloads(downloads)
{
}

QCoro::Task<UvCoaterFlow::Download> UvCoaterFlow::startDownload(UvFile file) const
{
    // Hands over the client and the file as arguments; the download itself reads no member of the
    // flow, but the client must last until it ends.
    return download(m_downloads, std::move(file));
}

QCoro::Task<QList<PressSheet>> UvCoaterFlow::fetchPressSheets(Basket basket)
{
    PressSheetsApi &api = m_pressSheetsApi;
    std::vector<QCoro::Task<PressSheet>> requests;
    requests.reserve(std::size_t(basket.jobs.size()));
    for (const Job &job : basket.jobs)
        requests.push_back(api.fetchPressSheet(job.outerId));
    co_return co_await allAnswers(std::move(requests));
}

QCoro::Task<UvCoaterFlow::Download> UvCoaterFlow::download(RestClient &client, UvFile file)
{
    // Starts as `refused`, so the early returns for a bad address or status only have to fill in
    // the text.
    Download result{file, Download::Outcome::refused, {}};
    if (file.url.isEmpty()) {
        result.failure = QStringLiteral("No UV file address for press sheet ") + QString::number(file.pressSheetId);
        co_return result;
    }
    const QUrl url(file.url);
    // The address comes from the server: it may name a web file, never one of this machine's.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        result.failure = file.url + QStringLiteral(" is not a web address");
        co_return result;
    }
    std::optional<HttpResponse> response;
    try {
        response = co_await client.get(url);
    } catch (...) {
        result.outcome = Download::Outcome::requestFailed;
        result.failure = errorText(std::current_exception());
        co_return result;
    }
    if (response->statusCode < 200 || response->statusCode > 299) {
        result.failure = QStringLiteral("%1 answered %2").arg(file.url, QString::number(response->statusCode));
        co_return result;
    }
    // An answer of 200 may still carry something else, such as an HTML page, so the content is
    // judged as well.
    if (!isPdf(response->body)) {
        result.outcome = Download::Outcome::notPdf;
        result.failure = QStringLiteral("%1 is not a PDF document").arg(file.url);
        co_return result;
    }
    try {
        // The lambda gets its own copies because it runs outside this coroutine; Qt shares the
        // bytes between them rather than duplicating them.
        const QString path = file.path;
        const QByteArray body = response->body;
        // A file of that name may be an older one (a sheet coated before under the same id): it
        // counts only when it holds what the server serves now, else it is replaced whole, through
        // a file beside it that then takes its name.
        auto writing = runInBackground([path, body] {
            if (SafeFile::createNew(path, body))
                return Download::Outcome::written;
            // Sizes are compared first, so that a file of another length is not read at all.
            if (QFileInfo(path).size() == body.size() && SafeFile::read(path) == body)
                return Download::Outcome::alreadyThere;
            SafeFile::replace(path, body);
            return Download::Outcome::replaced;
        });
        // Awaited inside the try, so that a write error passed on by the task ends as
        // `writeFailed`.
        result.outcome = co_await std::move(writing);
    } catch (...) {
        result.outcome = Download::Outcome::writeFailed;
        result.failure = errorText(std::current_exception());
    }
    co_return result;
}
