#pragma once

#include "core/data/basket.h"
#include "core/data/bin.h"
#include "core/data/component.h"
#include "core/data/press_sheet.h"
#include "core/data/product_box.h"
#include "core/data/product_table.h"
#include "core/data/ship_group.h"
#include "core/data/tag.h"
#include "core/network/lookup.h"
#include "core/workflow/operation_entity.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <variant>

class AmqpClient;
class NetworkClients;

/// One entity a scanned code matched in the first lookup stage.
struct ScanCandidate {
    enum class Kind { PressSheet, ShipGroup, ProductBox };
    Kind kind = Kind::ProductBox;
    PressSheet pressSheet;
    ShipGroup shipGroup;
    ProductBox productBox;

    static ScanCandidate of(const PressSheet &sheet);
    static ScanCandidate of(const ShipGroup &group);
    static ScanCandidate of(const ProductBox &box);

    QDateTime expiresAt() const;
    /// "Press Sheet <id>" or "Product Box <barcode>" (a ship group shows its box barcode).
    QString title() const;
};

/// What a settled scan found, and the kind of work it leads to.
struct ScanFound {
    enum class Work {
        Operation,        ///< an `OperationEntity` to move along its workflow
        UvCoating,        ///< the `Basket` of a press sheet waiting for UV coating
        PressSheetBoxing, ///< the press sheet's id (an int), every step but boxing done
        Bin,              ///< a `Bin`
        BinningOut,       ///< a `ShipGroup` being ship-boxed out of its bin
        Shipping,         ///< a `ShipGroup` to ship
        PhantomBoxes,     ///< the `QList<ProductBox>` a phantom code stands for
        Tag,              ///< a `Tag`
        PackerTable,      ///< a `ProductTable`
    };
    Work work = Work::Operation;
    std::variant<OperationEntity, Basket, int, Bin, ShipGroup, QList<ProductBox>, Tag, ProductTable> entity;
};

/// What the scan-and-route page does once a scan (or the choice of a candidate) is settled.
struct ScanOutcome {
    enum class Kind {
        Found,        ///< open the work of `found` in place of the page
        Close,        ///< leave the page without a word
        NotFound,     ///< warn with `message`, then leave
        NotChecked,   ///< nothing matched but a service could not be asked: warn with `message`, then leave
        Stopped,      ///< show `message` as status and in a warning dialog; the operator goes back
        Candidates,   ///< let the operator choose among `candidates`
        SignedIn,     ///< the other station was signed in; `message` is a warning to show first, if any
        SignInFailed, ///< `message` is the failure's text
    };
    Kind kind = Kind::Close;
    std::optional<ScanFound> found;
    QString message;
    QList<ScanCandidate> candidates;

    template<class Entity> static ScanOutcome toWork(ScanFound::Work work, Entity entity)
    {
        ScanOutcome outcome;
        outcome.kind = Kind::Found;
        outcome.found = ScanFound{work, std::move(entity)};
        return outcome;
    }
};

/// Finds out what a scanned code stands for and where the station goes with it: press sheet, ship
/// group and product box at once; when none of them matches, phantom boxes, component, tag, packer
/// table and bin at once, weighed in that order; codes longer than 200 characters are another
/// station's sign-in code. Each lookup answers found, not found or failed: a code that matched
/// nothing while a service could not be asked is "not checked", never "not found".
class ScanDispatcher
{
public:
    struct Options {
        /// Write a note on the entity found (the code came from the camera).
        bool writeNote = false;
        QString noteText;
        /// Desktop stations coat UV themselves; phones and tablets do not.
        bool desktop = true;
    };

    /// Lookups go out through `clients`; a sign-in answer goes back over `bus`.
    ScanDispatcher(NetworkClients &clients, AmqpClient &bus, Options options);

    /// Everything after the code is known. Never throws: failures become outcomes.
    QCoro::Task<ScanOutcome> dispatch(QString code);
    /// Where a chosen first-stage entity leads.
    QCoro::Task<ScanOutcome> choose(ScanCandidate candidate);

    /// A ship group counts when it is being binned or ship-boxed, or its ship label is due, under way
    /// or done.
    static bool shipGroupQualifies(const ShipGroup &group);
    /// Placeholders (sheet id 0, group id "", box barcode "") are no candidates; a qualifying ship
    /// group hides a product box of the same code.
    static QList<ScanCandidate> buildCandidates(const PressSheet &sheet, const ShipGroup &group, const ProductBox &box);
    /// The candidate to take without asking: the only one, or the sheet of a "-S1"/"-S2" sheet label.
    static std::optional<ScanCandidate> immediateChoice(const QList<ScanCandidate> &candidates, const QString &code);
    /// Later expiry first; on equal dates the press sheet second.
    static QList<ScanCandidate> sortedByExpiry(QList<ScanCandidate> candidates);

    /// "Scan on <app> (<version>)".
    static QString noteText(const QString &appName, const QString &version);

    struct AuthAnswer {
        QString message;
        QString location;
        /// false: the answer could not be read and is sent unchanged, to this station's location.
        bool parsed = false;
    };
    /// Reads the signing-in station's location from the identity service's answer and puts this
    /// station's own location in its place.
    static AuthAnswer rewriteAuthAnswer(const QString &answer, const QString &stationLocation);

private:
    QCoro::Task<ScanOutcome> lookUpEntity(QString code);
    /// The first lookup that could not tell, as the operator is told ("the tag service answered 503").
    struct Unanswered {
        std::optional<QString> first;
        template<class T> void note(const Lookup<T> &lookup)
        {
            if (lookup.isFailed() && !first)
                first = lookup.failureText();
        }
    };
    QCoro::Task<ScanOutcome> laterStages(QString code, Unanswered unanswered);
    QCoro::Task<ScanOutcome> signIn(QString code);
    QCoro::Task<ScanOutcome> choosePressSheet(PressSheet sheet);
    QCoro::Task<ScanOutcome> chooseShipGroup(ShipGroup group);
    void sendNote(QCoro::Task<bool> note) const;

    NetworkClients &m_clients;
    AmqpClient &m_bus;
    Options m_options;
};
