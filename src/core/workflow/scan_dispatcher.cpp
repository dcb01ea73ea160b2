/*
 * Turns one scanned code into a ScanOutcome that says which page to open, what to let the operator
 * choose from or why the scan ended. dispatch sorts the code by form and sends sign-in codes to
 * signIn and entity codes to lookUpEntity. That method asks for a press sheet, ship group and
 * product box together; what it finds goes to choose or back as a list, and only when it finds
 * nothing does laterStages try the other kinds. Failed lookups are collected on the way, so that a
 * code nobody could check is not reported as unknown.
 */
#include "core/workflow/scan_dispatcher.h"

#include "core/api/dravo/dravo_api.h"
#include "core/api/kelvane/product_table_api.h"
#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/components_api.h"
#include "core/api/quillon/notes_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/api/wexley/wexley_api.h"
#include "core/messaging/amqp_client.h"
#include "core/network/lookup.h"
#include "core/network/unauthorised_exception.h"
#include "core/platform/log_categories.h"
#include "core/station/network_clients.h"
#include "core/base/error_text.h"
#include "core/workflow/phantom_box_helper.h"
#include "core/workflow/progress_helper.h"
#include "core/workflow/scan_code.h"

#include <algorithm>

ScanCandidate ScanCandidate::of(const PressSheet &sheet)
{
    ScanCandidate candidate;
    // The kind has to go with the record that is filled in: expiresAt, title and
    // ScanDispatcher::choose read only the record that the kind names.
    candidate.kind = Kind::PressSheet;
    candidate.pressSheet = sheet;
    return candidate;
}

ScanCandidate ScanCandidate::of(const ShipGroup &group)
{
    ScanCandidate candidate;
    candidate.kind = Kind::ShipGroup;
    candidate.shipGroup = group;
    return candidate;
}

ScanCandidate ScanCandidate::of(const ProductBox &box)
{
    ScanCandidate candidate;
    candidate.kind = Kind::ProductBox;
    candidate.productBox = box;
    return candidate;
}

QDateTime ScanCandidate::expiresAt() const
{
    switch (kind) {
    case Kind::PressSheet:
        return pressSheet.expiresAt;
    case Kind::ShipGroup:
        return shipGroup.expiresAt;
    case Kind::ProductBox:
        break;
    }
    return productBox.expiresAt;
}

QString ScanCandidate::title() const
{
    switch (kind) {
    case Kind::PressSheet:
        return QStringLiteral("Press Sheet ") + QString::number(pressSheet.id);
    case Kind::ShipGroup:
        // A group reads like a box to the operator. The two cannot be confused in one list,
        // because buildCandidates offers either the group or the box, not both.
        return QStringLiteral("Product Box ") + shipGroup.barcode;
    case Kind::ProductBox:
        break;
    }
    return QStringLiteral("Product Box ") + productBox.barcode;
}

namespace {

ScanOutcome outcome(ScanOutcome::Kind kind, const QString &message = {})
{
    ScanOutcome result;
    result.kind = kind;
    result.message = message;
    return result;
}

ScanOutcome stopped(const QString &message) { return outcome(ScanOutcome::Kind::Stopped, message); }

// The services as the operator is told which one could not be asked.
const QString kTagService = QStringLiteral("the tag service");
const QString kCuttingTableService = QStringLiteral("the cutting-table service");

// Notes are a courtesy to the people who read the entity's history: nobody waits for them and
// their failures are nobody's business at the scanner, only the log's.
QCoro::Task<void> swallow(QCoro::Task<bool> note)
{
    try {
        // The note was moved into this coroutine's parameter, so it lives in the coroutine's own
        // frame until the request ends, even though sendNote has long returned. The answer itself
        // is dropped.
        co_await std::move(note);
    } catch (...) {
        qCInfo(lcNet).noquote() << "Note not written:" << errorText(std::current_exception());
    }
}

} // namespace

ScanDispatcher::ScanDispatcher(NetworkClients &clients, AmqpClient &bus, Options options)
    : m_clients(clients)
    , m_bus(bus)
    , m_options(std::move(options))
{
}

void ScanDispatcher::sendNote(QCoro::Task<bool> note) const
{
    // The swallowing task runs on after it is dropped here and observes its own failure.
    [[maybe_unused]] auto detached = swallow(std::move(note));
}

// App name "Station" and version "1.2" give "Scan on Station (1.2)".
QString ScanDispatcher::noteText(const QString &appName, const QString &version)
{
    return QStringLiteral("Scan on ") + appName + QStringLiteral(" (") + version + QLatin1Char(')');
}

bool ScanDispatcher::shipGroupQualifies(const ShipGroup &group)
{
    // A label step in progress is one whose label fetch failed: the shipping page fetches it again.
    const WorkflowStatus label = group.workflowStatus(WorkflowAction::ship_label);
    // These states are the ones chooseShipGroup has a page for: binning opens the bin, ship boxing
    // opens binning out, and the label states open shipping. A state added here needs a matching
    // page there, or its groups end up on the shipping page.
    return group.workflowStatus(WorkflowAction::binning) == WorkflowStatus::in_progress
        || group.workflowStatus(WorkflowAction::ship_boxing) == WorkflowStatus::in_progress
        || label == WorkflowStatus::is_ready_for || label == WorkflowStatus::in_progress
        || label == WorkflowStatus::done;
}

QList<ScanCandidate> ScanDispatcher::buildCandidates(const PressSheet &sheet, const ShipGroup &group,
                                                     const ProductBox &box)
{
    QList<ScanCandidate> candidates;
    // Id 0 stands for no sheet, just as an empty group id or box barcode does below. The sheet
    // goes in first, and immediateChoice relies on that place.
    if (sheet.id != 0)
        candidates.append(ScanCandidate::of(sheet));
    // A group that does not qualify gives way to the box found under the same code, so the list
    // holds two candidates at most.
    const bool groupTaken = !group.id.isEmpty() && shipGroupQualifies(group);
    if (groupTaken)
        candidates.append(ScanCandidate::of(group));
    else if (!box.barcode.isEmpty())
        candidates.append(ScanCandidate::of(box));
    return candidates;
}

std::optional<ScanCandidate> ScanDispatcher::immediateChoice(const QList<ScanCandidate> &candidates,
                                                             const QString &code)
{
    if (candidates.size() == 1)
        return candidates.first();
    // When "12345-S1" finds both sheet 12345 and a box, the suffix marks it as a sheet label and
    // the sheet is taken without asking. Plain "12345" with the same two finds returns nothing,
    // and the operator has to choose.
    if (candidates.size() == 2 && candidates.first().kind == ScanCandidate::Kind::PressSheet
        && (code.endsWith(QLatin1String("-S1")) || code.endsWith(QLatin1String("-S2"))))
        return candidates.first();
    return std::nullopt;
}

QList<ScanCandidate> ScanDispatcher::sortedByExpiry(QList<ScanCandidate> candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(), [](const ScanCandidate &a, const ScanCandidate &b) {
        // The latest expiry comes first. On equal times a box or group goes before a press sheet,
        // and stable_sort leaves candidates that tie on both counts in their given order.
        if (a.expiresAt() != b.expiresAt())
            return a.expiresAt() > b.expiresAt();
        return a.kind != ScanCandidate::Kind::PressSheet && b.kind == ScanCandidate::Kind::PressSheet;
    });
    return candidates;
}

// Splits the sign-in answer into where it has to go and what is sent there. With an answer located
// at "A" and this station at "B", the result is addressed to "A" while the message text now says
// "B". The parsed flag is false when the answer had to be passed on as it came.
ScanDispatcher::AuthAnswer ScanDispatcher::rewriteAuthAnswer(const QString &answer, const QString &stationLocation)
{
    // An answer that cannot be read names no station: it goes to this station's own location, the
    // likeliest place of a station whose code was scanned here, rather than to nobody.
    AuthAnswer result{answer, stationLocation, false};
    const QByteArray utf8 = answer.toUtf8();
    auto json = nlohmann::ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return result;
    const auto it = json.find("location");
    // A location of another type, such as a number, counts as unreadable and keeps the fallback
    // set above. A missing or null one is accepted and gives an empty location with parsed set to
    // true.
    if (it != json.end() && !it->is_null() && !it->is_string())
        return result;
    result.location = it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    // Must follow the line above, which still needs the old value. The ordered JSON type keeps the
    // other members in their order.
    json["location"] = stationLocation.toStdString();
    result.message = QString::fromStdString(json.dump());
    result.parsed = true;
    return result;
}

QCoro::Task<ScanOutcome> ScanDispatcher::dispatch(QString code)
{
    // An empty code and a link end the same way: the outcome is Close and no request is sent.
    if (code.isEmpty())
        co_return outcome(ScanOutcome::Kind::Close);
    const ScanCode scanned = ScanCode::classify(code);
    switch (scanned.kind) {
    case ScanCode::Kind::Link:
        co_return outcome(ScanOutcome::Kind::Close);
    case ScanCode::Kind::SignIn:
        co_return co_await signIn(scanned.text);
    case ScanCode::Kind::Entity:
        break;
    }
    co_return co_await lookUpEntity(scanned.text);
}

QCoro::Task<ScanOutcome> ScanDispatcher::lookUpEntity(QString code)
{
    // The three first-stage requests run at the same time and are joined before any rule runs. A
    // code without leading digits names no press sheet: asking for an empty id would ask the server
    // for its whole collection.
    const QString sheetId = ProgressHelper::filteredJobId(code);
    std::optional<QCoro::Task<Lookup<PressSheet>>> sheetRequest;
    if (!sheetId.isEmpty())
        sheetRequest.emplace(lookUp(m_clients.pressSheetsApi().fetchPressSheet(sheetId), orderManagementServer));
    auto groupRequest = lookUp(m_clients.shipGroupsApi().fetchShipGroup(code), orderManagementServer);
    auto boxRequest = lookUp(m_clients.productBoxesApi().fetchProductBox(code), orderManagementServer);

    // Without a request the sheet counts as not found, so the refusal check and buildCandidates
    // below need no special case for codes that do not start with a digit.
    Lookup<PressSheet> sheet = Lookup<PressSheet>::notFound();
    if (sheetRequest)
        sheet = co_await std::move(*sheetRequest);
    const Lookup<ShipGroup> group = co_await std::move(groupRequest);
    const Lookup<ProductBox> box = co_await std::move(boxRequest);
    // The order-management server refusing this operator ends the scan, whichever lookup heard it.
    if (sheet.refused())
        co_return stopped(m_clients.pressSheetsApi().makeAuthErrorMessage());
    if (group.refused())
        co_return stopped(m_clients.shipGroupsApi().makeAuthErrorMessage());
    if (box.refused())
        co_return stopped(m_clients.productBoxesApi().makeAuthErrorMessage());

    // A lookup without a record is replaced by an empty one, which buildCandidates skips. A failed
    // lookup therefore goes unmentioned as long as another one found something; failures are noted
    // only when no candidate is left.
    const QList<ScanCandidate> candidates =
        buildCandidates(sheet.recordOr(PressSheet{}), group.recordOr(ShipGroup{}), box.recordOr(ProductBox::placeholder()));
    if (candidates.isEmpty()) {
        Unanswered unanswered;
        unanswered.note(sheet);
        unanswered.note(group);
        unanswered.note(box);
        co_return co_await laterStages(code, unanswered);
    }
    if (const auto chosen = immediateChoice(candidates, code))
        co_return co_await choose(*chosen);
    ScanOutcome choice = outcome(ScanOutcome::Kind::Candidates);
    // Sorting is for the displayed list only and has to wait until immediateChoice has run, since
    // that expects the press sheet in first place.
    choice.candidates = sortedByExpiry(candidates);
    co_return choice;
}

QCoro::Task<ScanOutcome> ScanDispatcher::choose(ScanCandidate candidate)
{
    switch (candidate.kind) {
    case ScanCandidate::Kind::PressSheet:
        co_return co_await choosePressSheet(candidate.pressSheet);
    case ScanCandidate::Kind::ShipGroup:
        co_return co_await chooseShipGroup(candidate.shipGroup);
    case ScanCandidate::Kind::ProductBox:
        break;
    }
    // Only the box's note is sent here; choosePressSheet and chooseShipGroup send their own, so
    // adding a common one would write two notes for them.
    if (m_options.writeNote)
        sendNote(m_clients.notesApi().sendProductBoxNote(candidate.productBox.barcode, m_options.noteText));
    co_return ScanOutcome::toWork(ScanFound::Work::Operation, OperationEntity(candidate.productBox));
}

QCoro::Task<ScanOutcome> ScanDispatcher::choosePressSheet(PressSheet sheet)
{
    // The note goes out before the positions are fetched, so the scan is noted even when that
    // fetch fails and ends it.
    if (m_options.writeNote)
        sendNote(m_clients.notesApi().sendPressSheetNote(sheet.id, m_options.noteText));
    try {
        sheet = co_await m_clients.pressSheetItemsApi().fillPressSheetWithItems(sheet);
    } catch (const UnauthorisedException &) {
        co_return stopped(m_clients.pressSheetItemsApi().makeAuthErrorMessage());
    } catch (...) {
        co_return stopped(errorText(std::current_exception()));
    }
    // The first step that is neither done nor boxing decides the page. With printing done, boxing
    // ready and cutting ready, for example, boxing is passed over and cutting leads to the
    // operation page.
    for (const WorkflowElement &step : sheet.workflow) {
        // Reached only when the steps before this one are done or boxing. A coating step with
        // status needs fails this test but meets the next one, so it opens the operation page
        // without a basket lookup.
        if (m_options.desktop && step.action == WorkflowAction::uv_coating && step.status != WorkflowStatus::done
            && step.status != WorkflowStatus::needs) {
            try {
                const Basket basket =
                    co_await m_clients.dravoApi().fetchBasketByOuterId(QString::number(sheet.id));
                co_return ScanOutcome::toWork(ScanFound::Work::UvCoating, basket);
            } catch (const std::exception &) {
                co_return ScanOutcome::toWork(ScanFound::Work::Operation, OperationEntity(sheet));
            }
        }
        if (step.status != WorkflowStatus::done && step.action != WorkflowAction::boxing)
            co_return ScanOutcome::toWork(ScanFound::Work::Operation, OperationEntity(sheet));
    }
    // Comes into play when at most boxing is left, and also for a sheet with no steps at all. Only
    // the id is handed over, not the filled sheet.
    co_return ScanOutcome::toWork(ScanFound::Work::PressSheetBoxing, sheet.id);
}

QCoro::Task<ScanOutcome> ScanDispatcher::chooseShipGroup(ShipGroup group)
{
    if (m_options.writeNote)
        sendNote(m_clients.notesApi().sendShipGroupNote(group.id, m_options.noteText));
    // The order of the checks matters when several steps are in progress: binning wins over ship
    // boxing, and the shipping page takes what is left.
    if (group.workflowStatus(WorkflowAction::binning) == WorkflowStatus::in_progress) {
        try {
            const Bin bin = co_await m_clients.binsApi().fetchBin(group.bin);
            co_return ScanOutcome::toWork(ScanFound::Work::Bin, bin);
        } catch (const UnauthorisedException &) {
            co_return stopped(m_clients.binsApi().makeAuthErrorMessage());
        } catch (...) {
            co_return stopped(QStringLiteral("Cannot open bin '%1' of ship group %2: %3")
                                  .arg(group.bin, group.id, errorText(std::current_exception())));
        }
    }
    if (group.workflowStatus(WorkflowAction::ship_boxing) == WorkflowStatus::in_progress)
        co_return ScanOutcome::toWork(ScanFound::Work::BinningOut, group);
    co_return ScanOutcome::toWork(ScanFound::Work::Shipping, group);
}

QCoro::Task<ScanOutcome> ScanDispatcher::laterStages(QString code, Unanswered unanswered)
{
    // The later stages are asked all at once, so a code of the last kind waits one round trip, not
    // five; their answers are still weighed one after the other, so the code opens the same page
    // (and stops at the same refusal) as when each stage was asked only after the one before found
    // nothing. Once one decides, the answers still out are left to finish unread.
    auto phantomsRequest = lookUp(
        m_clients.productBoxesApi().searchProductBoxes(PhantomBoxHelper::phantomSearch(code)), orderManagementServer);
    auto componentRequest = lookUp(m_clients.componentsApi().fetchComponent(code), orderManagementServer);
    auto tagRequest = lookUp(m_clients.varrickApi().fetchTag(code), kTagService);
    auto tableRequest = lookUp(m_clients.productTableApi().fetchProductTable(code), kCuttingTableService);
    auto binRequest = lookUp(m_clients.binsApi().fetchBin(code), orderManagementServer);

    // The awaits follow the order of precedence, not the order in which answers arrive. A
    // component that answers first still waits here, because phantom boxes for the same code win.
    const Lookup<QList<ProductBox>> phantoms = co_await std::move(phantomsRequest);
    // A search that succeeds with an empty list is no match, so the found state alone is not
    // enough here.
    if (phantoms.isFound() && !phantoms.record().isEmpty()) {
        if (m_options.writeNote) {
            for (const ProductBox &box : phantoms.record())
                sendNote(m_clients.notesApi().sendProductBoxNote(
                    box.barcode, m_options.noteText + QStringLiteral(" as Phantom Box")));
        }
        co_return ScanOutcome::toWork(ScanFound::Work::PhantomBoxes, phantoms.record());
    }
    unanswered.note(phantoms);

    const Lookup<Component> component = co_await std::move(componentRequest);
    if (component.isFound()) {
        if (m_options.writeNote)
            sendNote(m_clients.notesApi().sendComponentNote(component.record().barcode, m_options.noteText));
        co_return ScanOutcome::toWork(ScanFound::Work::Operation, OperationEntity(component.record()));
    }
    unanswered.note(component);

    const Lookup<Tag> tag = co_await std::move(tagRequest);
    if (tag.isFound())
        co_return ScanOutcome::toWork(ScanFound::Work::Tag, tag.record());
    // A refusal by this service ends the scan at once, even if the table or bin request already
    // under way would have found the code. The table service below is handled alike.
    if (tag.refused())
        co_return stopped(m_clients.varrickApi().makeAuthErrorMessage());
    unanswered.note(tag);

    const Lookup<ProductTable> table = co_await std::move(tableRequest);
    if (table.isFound())
        co_return ScanOutcome::toWork(ScanFound::Work::PackerTable, table.record());
    if (table.refused())
        co_return stopped(m_clients.productTableApi().makeAuthErrorMessage());
    unanswered.note(table);

    const Lookup<Bin> bin = co_await std::move(binRequest);
    if (bin.isFound())
        co_return ScanOutcome::toWork(ScanFound::Work::Bin, bin.record());
    unanswered.note(bin);

    // Nothing matched; a service that could not be asked may still hold the code.
    if (unanswered.first)
        co_return outcome(ScanOutcome::Kind::NotChecked, QStringLiteral("Cannot check '") + code + QStringLiteral("': ")
                                                             + *unanswered.first + QStringLiteral(" \u2014 scan again"));
    co_return outcome(ScanOutcome::Kind::NotFound, QStringLiteral("Cannot find '") + code + QLatin1Char('\''));
}

QCoro::Task<ScanOutcome> ScanDispatcher::signIn(QString code)
{
    QString answer;
    try {
        // The answer is kept as raw text, because rewriteAuthAnswer has to be able to pass it on
        // untouched when it cannot be read.
        answer = co_await m_clients.wexleyApi().authenticateWithApplicationCode(code);
    } catch (...) {
        co_return outcome(ScanOutcome::Kind::SignInFailed, errorText(std::current_exception()));
    }
    const AuthAnswer rewritten = rewriteAuthAnswer(answer, m_clients.appSettings().defaultLocation);
    ScanOutcome result = outcome(ScanOutcome::Kind::SignedIn);
    // The sign-in still goes on with the fallback location; the text only tells the operator where
    // the message is headed.
    if (!rewritten.parsed)
        result.message = QStringLiteral("Cannot parse location, use ") + rewritten.location;
    try {
        // Success is reported only after this call has come back without throwing, which is why
        // the result prepared above is not returned earlier.
        co_await m_bus.sendAuthMessage(rewritten.message, rewritten.location);
    } catch (...) {
        // Telling the operator "Success" for a message the other station never gets would leave
        // it waiting for ever.
        co_return outcome(ScanOutcome::Kind::SignInFailed, errorText(std::current_exception()));
    }
    co_return result;
}
