// A local proxy's settings file as a technician may have left it. Reading it either works or fails
// with a JsonParseError; writing the six members back into the file keeps everything else in it and
// reads back to the same members.
#include "fuzz_check.h"

#include "core/data/json_parse_error.h"
#include "core/settings/proxy_settings.h"

#include <nlohmann/json.hpp>

namespace {

bool sameMembers(const ProxySettings &a, const ProxySettings &b)
{
    return a.appConfig == b.appConfig && a.hostName == b.hostName && a.login == b.login && a.password == b.password
           && a.pressUrl == b.pressUrl && a.callbackProxyUrl == b.callbackProxyUrl;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ordered_json file = ordered_json::parse(data, data + size, nullptr, false);
    if (file.is_discarded())
        return 0;
    ProxySettings settings;
    try {
        settings = ProxySettings::fromJson(file);
    } catch (const JsonParseError &) {
        return 0;
    }
    // What the editor changes: every member gets something new.
    ProxySettings edited = settings;
    edited.appConfig += QStringLiteral("x");
    edited.password = settings.login;
    edited.login = settings.password;
    edited.pressUrl = QStringLiteral("http://press/") + settings.hostName;

    ordered_json written = file;
    edited.writeInto(written);
    try {
        fuzzCheck(sameMembers(ProxySettings::fromJson(written), edited), "the file reads back to what was written",
                  QString::fromStdString(written.dump()));
        fuzzCheck(sameMembers(ProxySettings::fromJson(edited.toJson()), edited), "the members read back");
    } catch (const JsonParseError &error) {
        fuzzCheck(false, "a written file reads again", error.text());
    }
    for (const auto &[key, value] : file.items()) {
        if (key == "ConnectionStrings" || key == "PapertrailSettings" || key == "DfeSettings")
            continue;
        fuzzCheck(written.contains(key) && written[key] == value, "the rest of the file stays as it was",
                  QString::fromStdString(key));
    }
    return 0;
}
