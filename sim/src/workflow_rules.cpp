/*
 * Keeps a workflow as an ordered JSON array of texts, "status:action" or "status:action:side", and
 * moves its steps by transitions of the form "event:action[:side]". apply() validates the
 * transition, finds the step, checks that its present status allows the event and writes the new
 * status back; finishing a step can make the next one ready. statusOf() and setStatus() go
 * straight to a step by its action, without those checks. An Outcome with default values means
 * success, while refuse() fills in a status and message.
 */
#include "workflow_rules.h"

#include <QSet>
#include <QStringList>

namespace WorkflowRules {
namespace {

// Matching is exact, so words must come in lower case with single blanks. An action missing here
// is refused by apply() even if the workflow has such a step.
const QSet<QString> &actions()
{
    static const QSet<QString> words = {
        "aqueous coating", "binding", "binning", "blister packing", "boxing", "chip boarding",
        "clamping", "color optimizing", "component boxing", "container packing", "cutting",
        "die cutting", "distribute", "envelope adding", "foiling", "folder making", "folding",
        "gluing", "inspection", "laminating", "magnetize", "mailing", "mounting",
        "outsource binding", "outsource cutting", "pdf building", "pdf vt building",
        "plate making", "pocket adding", "printing", "qc", "rounding", "scoring",
        "screen imaging", "screen mounting", "screen preparation", "screen washing",
        "ship boxing", "ship label", "shipping", "splitting", "staging", "stripping",
        "stuffing", "truck loading", "uv coating", "uv pdf building"};
    return words;
}

const QSet<QString> &statuses()
{
    static const QSet<QString> words = {"needs", "is ready for", "in progress", "suspended",
                                        "done", "halted", "unknown"};
    return words;
}

struct Step {
    QString status, action, side;
};

// Never fails: a value that is not a string gives empty fields, and a missing part stays empty. A
// side is taken only from exactly three parts.
Step parseStep(const ordered_json &value)
{
    const QStringList parts = QString::fromStdString(value.is_string() ? value.get<std::string>() : std::string())
                                  .split(':');
    Step step;
    step.status = parts.value(0);
    step.action = parts.value(1);
    step.side = parts.size() == 3 ? parts[2] : QString();
    return step;
}

// The inverse of parseStep(); leaving out an empty side keeps "needs:cutting" from turning into
// "needs:cutting:".
std::string text(const Step &step)
{
    QString out = step.status + ':' + step.action;
    if (!step.side.isEmpty())
        out += ':' + step.side;
    return out.toStdString();
}

Outcome refuse(int status, const QString &message)
{
    return Outcome{status, message};
}

} // namespace

bool isAction(const QString &word) { return actions().contains(word); }
bool isStatus(const QString &word) { return statuses().contains(word); }

// The first step with the action answers, whatever its side. "unknown" also stands for a missing
// step or a workflow that is not an array.
QString statusOf(const ordered_json &workflow, const QString &action)
{
    if (!workflow.is_array())
        return "unknown";
    for (const auto &value : workflow) {
        const Step step = parseStep(value);
        if (step.action == action)
            return step.status;
    }
    return "unknown";
}

// Changes only the first step with the action and keeps its side. The status is written as given,
// so callers should check it with isStatus() first.
bool setStatus(ordered_json &workflow, const QString &action, const QString &status)
{
    if (!workflow.is_array())
        return false;
    for (auto &value : workflow) {
        Step step = parseStep(value);
        if (step.action == action) {
            step.status = status;
            value = text(step);
            return true;
        }
    }
    return false;
}

Outcome apply(ordered_json &workflow, const QString &transition)
{
    // This happens before validation, so a value that was not an array becomes an empty one even
    // if the transition is then refused.
    if (!workflow.is_array())
        workflow = ordered_json::array();
    const QStringList parts = transition.split(':');
    if (parts.size() < 2 || parts.size() > 3)
        return refuse(400, "Malformed transition '" + transition + "'");
    const QString event = parts[0];
    const QString action = parts[1];
    const QString side = parts.size() == 3 ? parts[2] : QString();
    static const QSet<QString> events = {"start", "stop", "resume", "request", "abort"};
    if (!events.contains(event))
        return refuse(400, "Unknown event '" + event + "'");
    if (!isAction(action))
        return refuse(400, "Unknown action '" + action + "'");
    // An empty third part counts as no side, so "start:printing:" works like "start:printing".
    if (!side.isEmpty() && side != "front" && side != "back" && side != "both")
        return refuse(400, "Unknown side '" + side + "'");

    // An exact match on action and side is preferred over the looser search below.
    qsizetype index = -1;
    for (qsizetype i = 0; i < qsizetype(workflow.size()); ++i) {
        const Step step = parseStep(workflow[i]);
        if (step.action == action && step.side == side) {
            index = i;
            break;
        }
    }
    // A transition without a side may take the first step of that action: "start:printing" finds
    // "is ready for:printing:front". One that names a side gets no such fallback.
    if (index < 0 && side.isEmpty()) {
        for (qsizetype i = 0; i < qsizetype(workflow.size()); ++i) {
            if (parseStep(workflow[i]).action == action) {
                index = i;
                break;
            }
        }
    }

    if (index < 0) {
        if (event != "request")
            return refuse(409, "The workflow has no " + action + " step");
        // A requested step that doesn't exist goes before the first step not yet done, or at the
        // end if all are done. With "done:cutting", "needs:folding", a request for boxing lands
        // between the two.
        qsizetype at = qsizetype(workflow.size());
        for (qsizetype i = 0; i < qsizetype(workflow.size()); ++i) {
            if (parseStep(workflow[i]).status != "done") {
                at = i;
                break;
            }
        }
        workflow.insert(workflow.begin() + at, text(Step{"is ready for", action, side}));
        return {};
    }

    Step step = parseStep(workflow[index]);
    const QString was = step.status;
    auto conflict = [&] {
        return refuse(409, "Cannot " + event + ' ' + action + ": it is " + was);
    };
    if (event == "start") {
        // A step that still "needs" its turn can't be started; a request or the end of an earlier
        // step has to make it ready first.
        if (was != "is ready for" && was != "halted")
            return conflict();
        step.status = "in progress";
    } else if (event == "stop") {
        if (was != "in progress")
            return conflict();
        step.status = "done";
    } else if (event == "resume") {
        if (was != "suspended")
            return conflict();
        step.status = "in progress";
    } else if (event == "request") {
        // Repeating a request for a ready step succeeds and changes nothing, while a done step is
        // opened again.
        if (was != "needs" && was != "done" && was != "is ready for")
            return conflict();
        step.status = "is ready for";
    } else if (event == "abort") {
        if (was != "in progress" && was != "suspended" && was != "halted")
            return conflict();
        step.status = "is ready for";
    }
    workflow[index] = text(step);

    // The stopped step must already be written back as "done", or this search would halt at it.
    // Stopping printing in "in progress:printing", "needs:cutting", "needs:folding" makes cutting
    // ready and leaves folding waiting.
    if (event == "stop") {
        for (auto &value : workflow) {
            Step next = parseStep(value);
            if (next.status == "done")
                continue;
            if (next.status == "needs") {
                next.status = "is ready for";
                value = text(next);
            }
            // Only the first unfinished step is looked at. If it is already ready, running or
            // suspended, nothing further is released.
            break;
        }
    }
    return {};
}

} // namespace WorkflowRules
