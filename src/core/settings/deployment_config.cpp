/*
 * Finds the station's JSON deployment file, checks it key by key and fills a DeploymentConfig.
 * load() chooses the path and hands it to loadFile(), which reads the bytes and passes the parsed
 * document to parse(). The small readers above parse() return a value of the right kind or throw a
 * ConfigError naming the dotted key path, so the first bad key ends the read. loadFile() turns
 * JSON syntax errors and ConfigErrors into the error text, so for those a caller asks isLoaded()
 * instead of catching exceptions.
 */
#include "core/settings/deployment_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <stdexcept>

using ordered_json = nlohmann::ordered_json;

namespace {

// Both per-location loops in parse() run over this list, so a location added here becomes required
// in quillon.hostByLocation and in sableway.clients alike.
const QStringList kLocations{QStringLiteral("LV"), QStringLiteral("KY"), QStringLiteral("KY2"),
                             QStringLiteral("QTX"), QStringLiteral("DE"), QStringLiteral("TRNW")};

/// A missing or mistyped key; the text names the key path, never its value.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reference points into obj, so the parsed document must outlive what the readers return.
const ordered_json &member(const ordered_json &obj, const std::string &key, const std::string &path)
{
    const auto it = obj.find(key);
    // A null counts as missing, so the reader above never gets one.
    if (it == obj.end() || it->is_null())
        throw ConfigError("missing key \"" + path + key + "\"");
    return *it;
}

// path is the dotted prefix with its trailing dot, used for messages only; it stays empty for a
// top-level key.
const ordered_json &object(const ordered_json &obj, const std::string &key, const std::string &path = {})
{
    const ordered_json &v = member(obj, key, path);
    if (!v.is_object())
        throw ConfigError("key \"" + path + key + "\" must be an object");
    return v;
}

// An empty text is accepted, which the scanner's prefix and postfix rely on.
QString text(const ordered_json &obj, const std::string &key, const std::string &path)
{
    const ordered_json &v = member(obj, key, path);
    if (!v.is_string())
        throw ConfigError("key \"" + path + key + "\" must be a text");
    return QString::fromStdString(v.get<std::string>());
}

int port(const ordered_json &obj, const std::string &key, const std::string &path)
{
    const ordered_json &v = member(obj, key, path);
    // The range is checked as long long before narrowing to int, so 70000 is refused, not cut
    // down. A quoted "5672" and 5672.0 are refused too, since neither is a JSON integer.
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 65535)
        throw ConfigError("key \"" + path + key + "\" must be a port number (1-65535)");
    return v.get<int>();
}

QString host(const ordered_json &root, const std::string &service)
{
    return text(object(root, service), "host", service + ".");
}

/// The scanners' settings: each key given replaces its default.
BarcodeScannerSettings barcodeScanner(const ordered_json &scanner)
{
    // Starts from the defaults. A key present as null does not count as left out: contains() is
    // true for it and the check that follows throws.
    BarcodeScannerSettings settings;
    const std::string path = "barcodeScanner.";
    // An empty prefix or postfix is a scanner set up without one.
    if (scanner.contains("prefix"))
        settings.prefix = text(scanner, "prefix", path);
    if (scanner.contains("postfix"))
        settings.postfix = text(scanner, "postfix", path);
    if (scanner.contains("suffixes")) {
        // The const operator[] must not be asked for a missing key, so contains() has to come
        // first.
        const ordered_json &suffixes = scanner["suffixes"];
        // The length is taken after conversion to UTF-16: "é" is two bytes in the file but one
        // character here, while an emoji counts as two and is refused.
        const auto oneCharacter = [](const ordered_json &suffix) {
            return suffix.is_string() && QString::fromStdString(suffix.get<std::string>()).size() == 1;
        };
        // all_of is true for an empty list, so emptiness needs its own test.
        if (!suffixes.is_array() || suffixes.empty() || !std::all_of(suffixes.begin(), suffixes.end(), oneCharacter))
            throw ConfigError("key \"barcodeScanner.suffixes\" must be a list of one-character texts, such as [\"\\r\", \"\\t\"]");
        // Without this the file's suffixes would be added to the defaults instead of replacing
        // them.
        settings.suffixes.clear();
        for (const ordered_json &suffix : suffixes)
            settings.suffixes += QString::fromStdString(suffix.get<std::string>());
    }
    if (scanner.contains("maxKeyGapMs")) {
        // Beyond a scanner's longest stall inside a code, a person's typing would pass for a scan.
        const ordered_json &gap = scanner["maxKeyGapMs"];
        if (!gap.is_number_integer() || gap.get<long long>() < 1
            || gap.get<long long>() > BarcodeScannerSettings::kLongestStallMs)
            throw ConfigError("key \"barcodeScanner.maxKeyGapMs\" must be a whole number from 1 to "
                              + std::to_string(BarcodeScannerSettings::kLongestStallMs));
        settings.maxKeyGapMs = gap.get<int>();
    }
    return settings;
}

DeploymentConfig parse(const ordered_json &root)
{
    if (!root.is_object())
        throw ConfigError("the file must hold a JSON object");
    // error starts out non-empty, so c counts as not loaded until the end of this function.
    DeploymentConfig c;

    const ordered_json &hosts = object(object(root, "quillon"), "hostByLocation", "quillon.");
    for (const QString &loc : kLocations)
        c.quillonHostByLocation.insert(loc, text(hosts, loc.toStdString(), "quillon.hostByLocation."));

    const ordered_json &wexley = object(root, "wexley");
    c.wexleyHost = text(wexley, "host", "wexley.");
    c.wexleyClientId = text(wexley, "clientId", "wexley.");
    c.wexleyClientSecret = text(wexley, "clientSecret", "wexley.");
    c.wexleyUserEmail = text(wexley, "userEmail", "wexley.");
    c.wexleyUserPassword = text(wexley, "userPassword", "wexley.");

    c.hobbinHost = host(root, "hobbin");
    c.ormondHost = host(root, "ormond");
    c.kelvaneHost = host(root, "kelvane");
    c.varrickHost = host(root, "varrick");
    c.dravoHost = host(root, "dravo");

    const ordered_json &sableway = object(root, "sableway");
    c.sablewayHost = text(sableway, "host", "sableway.");
    const ordered_json &clients = object(sableway, "clients", "sableway.");
    for (const QString &loc : kLocations) {
        // Gives messages such as "sableway.clients.KY2.apiKey", so the faulty location can be told
        // from the others.
        const std::string path = "sableway.clients." + loc.toStdString() + ".";
        const ordered_json &client = object(clients, loc.toStdString(), "sableway.clients.");
        // Filled by position: both members are QStrings, so swapping them, here or in
        // SablewayClient, would still compile.
        c.sablewayClients.insert(loc, {text(client, "apiClientName", path), text(client, "apiKey", path)});
    }

    const ordered_json &aad = object(root, "microsoftAad");
    c.aadClientId = text(aad, "clientId", "microsoftAad.");
    c.aadRedirectUri = text(aad, "redirectUri", "microsoftAad.");

    const ordered_json &rabbit = object(root, "rabbit");
    c.rabbitHost = text(rabbit, "host", "rabbit.");
    c.rabbitUsername = text(rabbit, "username", "rabbit.");
    c.rabbitPassword = text(rabbit, "password", "rabbit.");
    // Left out or null keeps the default 5672; anything else must pass the port check.
    if (rabbit.contains("port") && !rabbit["port"].is_null())
        c.rabbitPort = port(rabbit, "port", "rabbit.");

    const ordered_json &s3 = object(root, "awsS3");
    c.s3Endpoint = text(s3, "endpoint", "awsS3.");
    c.s3AccessKey = text(s3, "accessKey", "awsS3.");
    c.s3SecretKey = text(s3, "secretKey", "awsS3.");

    const ordered_json &log = object(root, "paperTrail");
    c.paperTrailHost = text(log, "host", "paperTrail.");
    // The cast loses nothing, as port() allows at most 65535, the largest quint16.
    c.paperTrailPort = static_cast<quint16>(port(log, "port", "paperTrail."));

    c.companionAppStoreUrl = text(object(root, "companionApp"), "storeUrl", "companionApp.");
    // The section may be absent or null, but a null "enabled" or "volume" inside it is refused.
    if (root.contains("scanTones") && !root["scanTones"].is_null()) {
        const ordered_json &tones = object(root, "scanTones");
        if (tones.contains("enabled")) {
            if (!tones["enabled"].is_boolean())
                throw ConfigError("key \"scanTones.enabled\" must be true or false");
            c.scanTonesEnabled = tones["enabled"].get<bool>();
        }
        if (tones.contains("volume")) {
            const ordered_json &volume = tones["volume"];
            if (!volume.is_number_integer() || volume.get<long long>() < 0 || volume.get<long long>() > 100)
                throw ConfigError("key \"scanTones.volume\" must be a whole number from 0 to 100");
            c.scanTonesVolume = volume.get<int>();
        }
    }
    if (root.contains("barcodeScanner") && !root["barcodeScanner"].is_null())
        c.barcodeScanner = barcodeScanner(object(root, "barcodeScanner"));
    // isLoaded() tests for an empty error, so this comes last, after every check has passed.
    c.error.clear();
    return c;
}

} // namespace

DeploymentConfig DeploymentConfig::loadFile(const QString &path)
{
    DeploymentConfig result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.path = path;
        // The two-argument arg() fills both places in one pass, so a "%2" inside the path is not
        // taken for a place marker.
        result.error = QStringLiteral("Cannot read the deployment configuration %1: %2").arg(path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    try {
        // When this throws, the assignment never happens and result keeps its defaults, so no
        // half-filled configuration gets out.
        result = parse(ordered_json::parse(bytes.constBegin(), bytes.constEnd()));
    } catch (const ordered_json::parse_error &e) {
        // nlohmann's text quotes the offending bytes only by position, never secrets.
        result.error = QStringLiteral("The deployment configuration %1 is not valid JSON (byte %2).")
                           .arg(path, QString::number(e.byte));
    } catch (const ConfigError &e) {
        result.error = QStringLiteral("The deployment configuration %1 is incomplete: %2.")
                           .arg(path, QString::fromStdString(e.what()));
    }
    // Set after the try block because a successful parse() replaces the whole result, path
    // included.
    result.path = path;
    return result;
}

DeploymentConfig DeploymentConfig::load()
{
    const QString fromEnv = qEnvironmentVariable("QUILLON_STATION_CONFIG");
    // The variable wins outright: if its file cannot be read, that error is returned and the other
    // places are not tried.
    if (!fromEnv.isEmpty())
        return loadFile(fromEnv);

    QStringList candidates;
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!configDir.isEmpty())
        candidates << QDir(configDir).filePath(QStringLiteral("quillon-station/deployment.json"));
    // The program's directory is known only once the QCoreApplication exists, so load() must run
    // after that.
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("deployment.json"));
    // The first file that exists decides. If it is broken its error is reported, and the next
    // candidate does not stand in for it.
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return loadFile(candidate);
    }
    DeploymentConfig missing;
    // path stays empty here since no single file was chosen; the message names each candidate
    // instead.
    missing.error = QStringLiteral("No deployment configuration found. Set QUILLON_STATION_CONFIG or create %1.")
                        .arg(candidates.join(QStringLiteral(" or ")));
    return missing;
}

