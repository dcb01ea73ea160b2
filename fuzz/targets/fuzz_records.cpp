// Every record the station reads from a service, through one dispatcher: the first byte picks the
// record, the rest is the JSON text a server answered. A record either parses whole or fails with
// a JsonParseError (never another exception, never a crash), and what the station writes back
// reads again to the same JSON.
#include "fuzz_check.h"

#include "core/api/wexley/access_token_payload.h"
#include "core/api/wexley/wexley_token.h"
#include "core/data/basket.h"
#include "core/data/bin.h"
#include "core/data/box.h"
#include "core/data/component.h"
#include "core/data/job.h"
#include "core/data/json_parse_error.h"
#include "core/data/json_reader.h"
#include "core/data/label_printer_info.h"
#include "core/data/machine.h"
#include "core/data/order_item.h"
#include "core/data/press_sheet.h"
#include "core/data/press_sheet_item.h"
#include "core/data/printing_data.h"
#include "core/data/product.h"
#include "core/data/product_box.h"
#include "core/data/product_item.h"
#include "core/data/product_table.h"
#include "core/data/ship_group.h"
#include "core/data/ship_group_item.h"
#include "core/data/shipment_response.h"
#include "core/data/tag.h"
#include "core/data/tags_sheet.h"

#include <array>

namespace {

// Compares the first written JSON with the second, not with the input, so a record may drop or
// normalise what it read as long as its own output is stable.
template<class T> void roundTrip(const ordered_json &json)
{
    T record;
    try {
        record = T::fromJson(json);
    } catch (const JsonParseError &) {
        // Refusing the input is a valid outcome; an exception of another type is not caught here
        // and ends the run as a finding.
        return;
    }
    const ordered_json written = record.toJson();
    // The same exception counts as a finding from here on, because the JSON now comes from the
    // record itself.
    try {
        const ordered_json again = T::fromJson(written).toJson();
        fuzzCheck(again == written, "a record reads back to what it wrote",
                  QString::fromStdString(written.dump()) + QStringLiteral("\n") + QString::fromStdString(again.dump()));
    } catch (const JsonParseError &error) {
        fuzzCheck(false, "a record reads what it wrote",
                  QString::fromStdString(written.dump()) + QStringLiteral("\n") + error.text());
    }
}

// Compares only the number of entries; the content of these record types is checked by their own
// roundTrip entries.
template<class T> void listRoundTrip(const ordered_json &json)
{
    try {
        const QList<T> list = listFromJson<T>(json);
        fuzzCheck(listFromJson<T>(listToJson(list)).size() == list.size(), "a list reads back whole");
    } catch (const JsonParseError &) {
    }
}

void tokenPayload(const ordered_json &json)
{
    // The payload is read out of a JSON string, so other JSON values are passed over. Nothing is
    // written back here, only the reading is tried.
    if (!json.is_string())
        return;
    try {
        AccessTokenPayload::fromJson(jsonText(json));
    } catch (const JsonParseError &) {
    }
}

using Reader = void (*)(const ordered_json &);
// The position is part of the input format: byte 46 gives 46 % 25 = 21, tokenPayload. Inserting an
// entry or changing the count makes saved inputs reach other readers. The size must match the
// list, since missing entries would be null pointers.
constexpr std::array<Reader, 25> kReaders = {
    roundTrip<PressSheet>,   roundTrip<PressSheetItem>, roundTrip<OrderItem>,     roundTrip<Product>,
    roundTrip<Component>,    roundTrip<ProductBox>,     roundTrip<ShipGroup>,     roundTrip<ShipGroupItem>,
    roundTrip<Bin>,          roundTrip<LabelPrinterInfo>, roundTrip<ShipmentResponse>, roundTrip<Basket>,
    roundTrip<Job>,          roundTrip<Machine>,        roundTrip<Box>,           roundTrip<ProductTable>,
    roundTrip<ProductItem>,  roundTrip<Tag>,            roundTrip<TagsSheet>,     roundTrip<PrintingData>,
    roundTrip<WexleyToken>,  tokenPayload,              listRoundTrip<ProductBox>, listRoundTrip<Bin>,
    listRoundTrip<ShipGroup>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The selector byte must exist before data[0] is read; a lone selector leaves empty text,
    // which is discarded below.
    if (size < 1)
        return 0;
    const Reader reader = kReaders[data[0] % kReaders.size()];
    // With exceptions off, malformed text yields a discarded value instead of a throw.
    const ordered_json json = ordered_json::parse(data + 1, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    reader(json);
    return 0;
}
