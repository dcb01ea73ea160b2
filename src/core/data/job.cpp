/*
 * Reads one job from JSON and writes it back under the same seven keys, all of them required.
 */
#include "core/data/job.h"

#include "core/data/json_reader.h"

Job Job::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "Job");
    Job job;
    // A null is refused like any other wrong type, and a whole number outside the int range throws
    // as well.
    job.id = in.requiredInt("id");
    job.outerId = in.requiredText("outerId");
    job.proxyJobId = in.requiredInt("proxyJobId");
    job.priority = in.requiredInt("priority");
    job.quantity = in.requiredInt("quantity");
    job.printed = in.requiredInt("printed");
    job.state = in.requiredText("state");
    return job;
}

ordered_json Job::toJson() const
{
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["outerId"] = toJsonText(outerId);
    json["proxyJobId"] = proxyJobId;
    json["priority"] = priority;
    json["quantity"] = quantity;
    json["printed"] = printed;
    json["state"] = toJsonText(state);
    return json;
}
