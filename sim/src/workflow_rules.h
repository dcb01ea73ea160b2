#pragma once

#include <QString>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

/// How the stand-in server moves a workflow when a transition arrives.
///
/// A workflow is the JSON array of step strings "status:action[:side]"; a
/// transition is "event:action[:side]". The step is the one with that action
/// and side (without a side: the step without a side, else the first step of
/// that action). Rules, each answering 409 Conflict when the step is in any
/// other status:
///
///   start   is ready for | halted              -> in progress
///   stop    in progress                        -> done; then the first step
///           that is not done, if it is "needs", becomes "is ready for"
///           (so a step opens only once everything before it is finished)
///   resume  suspended                          -> in progress
///   request needs | done | is ready for        -> is ready for; a workflow
///           without that action gets "is ready for:<action>" inserted before
///           its first unfinished step (the QC request of a box or component)
///   abort   in progress | suspended | halted   -> is ready for (binning that
///           is cancelled goes back to waiting for its bin)
///
/// An unknown event, action or side word is a 400; a transition naming an
/// action the workflow lacks (other than request) is a 409.
namespace WorkflowRules {

struct Outcome {
    int httpStatus = 200; ///< 200, 400 or 409
    QString message;      ///< why it was refused
};

Outcome apply(ordered_json &workflow, const QString &transition);

/// The status word of the first step with that action, "unknown" when none.
QString statusOf(const ordered_json &workflow, const QString &action);
/// Sets the status of the first step with that action; false when none.
bool setStatus(ordered_json &workflow, const QString &action, const QString &status);

bool isAction(const QString &word);
bool isStatus(const QString &word);

} // namespace WorkflowRules
