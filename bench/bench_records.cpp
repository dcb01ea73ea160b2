// How long a search answer of 10,000 product boxes takes to become records (target: 40 ms): the
// station's reader (the path every list answer takes) beside the JSON library's own text parser
// followed by the same records.
#include "core/data/json_reader.h"
#include "core/data/json_text.h"
#include "core/data/product_box.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Builds a JSON answer of made-up product boxes and times three ways of turning it into records.
// One reads records straight from the text, one parses the text into a JSON tree and converts
// that, and one converts a tree parsed beforehand. The gap between the last two is roughly the
// cost of the library's parse. All of them share one text, so their times can be compared
// directly.
std::string productBoxesAnswer(int count)
{
    ordered_json array = ordered_json::array();
    for (int i = 0; i < count; ++i) {
        ordered_json box = ordered_json::object();
        box["barcode"] = "PB-" + std::to_string(100000 + i);
        // Boxes 0, 3, 6 and so on have a null bin, so the readers meet both null and text in this
        // field.
        box["bin"] = i % 3 == 0 ? ordered_json(nullptr) : ordered_json("A-" + std::to_string(i % 40));
        // Four boxes to an order: boxes 0 to 3 are items 1 to 4 of order 500000, and box 4 is item
        // 1 of 500001.
        box["order"] = 500000 + i / 4;
        box["order_item"] = i % 4 + 1;
        box["quantity"] = 25 + i % 100;
        box["status"] = "valid";
        box["weight"] = 1.25 + (i % 10) * 0.5;
        box["product_box_type"] = "S10";
        box["press_sheet"] = 12000 + i / 20;
        box["shipping_box"] = "";
        box["press_sheet_items"] = {i % 30 + 1, i % 30 + 2};
        box["workflow"] = {"done:printing:front", "done:printing:back", "done:boxing", "is ready for:binning",
                           "needs:ship label"};
        // The server writes UTC; boxes of one order share their expiry.
        const int minutes = (i / 4) % 1440;
        char expires[32];
        // Box 250 gets day 15 and minute 62 of the day, written as 01:02. Days stay within 5 to
        // 24, so each date is valid.
        std::snprintf(expires, sizeof expires, "2024-03-%02dT%02d:%02d:00.000Z", 5 + i % 20, minutes / 60,
                      minutes % 60);
        box["expires"] = expires;
        array.push_back(std::move(box));
    }
    return array.dump();
}

const std::string &answer()
{
    // Built on the first call and kept for the rest of the run.
    static const std::string text = productBoxesAnswer(10000);
    return text;
}

void BM_ProductBoxesFromText(benchmark::State &state)
{
    for (auto _ : state) {
        std::optional<QList<ProductBox>> boxes = JsonText::listFromText<ProductBox>(answer());
        // A failed or short read would look fast, so it is reported as an error instead of a time.
        if (!boxes || boxes->size() != 10000)
            state.SkipWithError("the answer did not read as 10,000 boxes");
        benchmark::DoNotOptimize(boxes);
    }
    state.counters["bytes"] = double(answer().size());
}

void BM_ProductBoxesFromTextByLibraryParser(benchmark::State &state)
{
    for (auto _ : state) {
        // Parsed inside the loop, so building the JSON tree counts towards the time.
        const ordered_json json = ordered_json::parse(answer());
        QList<ProductBox> boxes = listFromJson<ProductBox>(json);
        benchmark::DoNotOptimize(boxes);
    }
    state.counters["bytes"] = double(answer().size());
}

void BM_ProductBoxesFromParsedJson(benchmark::State &state)
{
    // Parsed once before the loop, so only the conversion to records is timed.
    const ordered_json json = ordered_json::parse(answer());
    for (auto _ : state) {
        QList<ProductBox> boxes = listFromJson<ProductBox>(json);
        benchmark::DoNotOptimize(boxes);
    }
}

} // namespace

BENCHMARK(BM_ProductBoxesFromText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ProductBoxesFromTextByLibraryParser)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ProductBoxesFromParsedJson)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

BENCHMARK_MAIN();
