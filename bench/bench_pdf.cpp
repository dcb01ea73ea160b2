// Tag-sheet PDF: 100 sheets of 30 tags (3,000 cells), against the same document made by ReportLab.
#include "core/printing/pdf_creator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <ctime>

namespace {

// Times the rendering of one tag-sheet document in two ways and reports time, CPU seconds and file
// size for each. The station's renderer runs inside this process on pages built beforehand, while
// ReportLab runs as a child Python process that prints its own timings for the benchmark to read.
// Both take their sheet count from the same constant, so the two documents stay comparable. A Qt
// application object has to exist before the benchmarks run, which is why main sets up Qt first.
constexpr int kSheets = 100;

QList<PdfPageInfo> tagSheets()
{
    QList<PdfPageInfo> pages;
    for (int s = 0; s < kSheets; ++s) {
        PdfPageInfo page;
        page.pageCode = QString::number(5000 + s);
        for (int i = 0; i < PdfCreator::kCellsPerPage; ++i) {
            // Numbers run on from sheet to sheet, so no code repeats: with 30 cells a page, sheet
            // 0 ends at 7400029 and sheet 1 starts at 7400030.
            page.codes << QString::number(7400000 + s * PdfCreator::kCellsPerPage + i);
            page.labels << QStringLiteral("BOX 12x9x4");
        }
        pages << page;
    }
    return pages;
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, hence the division. It is a high-water mark for the whole
    // process and never falls.
    return usage.ru_maxrss / 1024.0;
}

void BM_StationTagSheets(benchmark::State &state)
{
    const QList<PdfPageInfo> pages = tagSheets();
    // Read after the pages are built, so the growth figure covers only what rendering adds above
    // the earlier peak.
    const double rssBefore = peakRssMiB();
    qint64 size = 0;
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        const QByteArray pdf = PdfCreator::renderPdf(pages);
        size = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    // std::clock counts CPU time of the whole process, so the total is divided by the iterations:
    // 2 s over 5 renders gives 0.4.
    state.counters["cpu_s"] = double(std::clock() - cpuStart) / CLOCKS_PER_SEC / state.iterations();
    state.counters["pdf_KiB"] = size / 1024.0;
    state.counters["peak_rss_MiB"] = peakRssMiB();
    state.counters["peak_rss_growth_MiB"] = peakRssMiB() - rssBefore;
    state.counters["cells"] = kSheets * PdfCreator::kCellsPerPage;
    // The document itself, to look at or check (pdfinfo, pdftoppm) after a run.
    if (const QString out = qEnvironmentVariable("BENCH_PDF_OUT"); !out.isEmpty()) {
        // Rendered again outside the timed loop and after the counters are taken, so writing the
        // file changes no figure of this run.
        QFile file(out);
        if (file.open(QIODevice::WriteOnly))
            file.write(PdfCreator::renderPdf(pages));
    }
}
// Three runs of each, side by side; the medians are the figures.
BENCHMARK(BM_StationTagSheets)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

// The same layout through ReportLab (python3-reportlab); its own in-process timing, so the
// interpreter's start-up does not count against it.
void BM_ReportLabTagSheets(benchmark::State &state)
{
    const QString script = QStringLiteral(STATION_SOURCE_DIR "/bench/reportlab_tags.py");
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStandardPaths::findExecutable(QStringLiteral("python3"));
    QTemporaryDir dir;
    for (auto _ : state) {
        QProcess process;
        process.start(python, {script, QString::number(kSheets), dir.filePath(QStringLiteral("reportlab.pdf"))});
        // False after ten minutes, and also when the interpreter could not be started at all.
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("ReportLab run failed (needs python3-reportlab): ")
                                           + QString::fromLocal8Bit(process.readAllStandardError())));
            return;
        }
        // The script's output is read as numbers parted by white space: the iteration time in
        // seconds, then the CPU seconds. A missing one reads as 0.
        const QStringList times = QString::fromLatin1(process.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        state.SetIterationTime(times.value(0).toDouble());
        // On a shared machine the CPU seconds compare more fairly than wall time.
        state.counters["cpu_s"] = times.value(1).toDouble();
        state.counters["pdf_KiB"] = QFileInfo(dir.filePath(QStringLiteral("reportlab.pdf"))).size() / 1024.0;
    }
    state.counters["cells"] = kSheets * PdfCreator::kCellsPerPage;
}
// Manual time makes the reported figure the script's own, not the wall time of the child process.
BENCHMARK(BM_ReportLabTagSheets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value already set is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
