/*
 * Keeps a table of test classes and runs the one named by the first argument. Static initialisers
 * in the test files fill the table before `main` starts. `main` then makes the application object
 * that the entry asks for and hands over the remaining arguments.
 */
#include "test_main.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Entry {
    StationTest::App app;
    StationTest::Run run;
};

std::map<std::string, Entry> &registry()
{
    // Made on first use, so it exists whichever file's initialiser runs first.
    static std::map<std::string, Entry> tests;
    return tests;
}

} // namespace

int StationTest::add(const char *file, App app, Run run)
{
    // "tests/ui/tst_app_tile.cpp" becomes "app_tile".
    QString name = QFileInfo(QString::fromUtf8(file)).completeBaseName();
    if (name.startsWith(QLatin1String("tst_")))
        name.remove(0, 4);
    registry()[name.toStdString()] = Entry{app, run};
    return 0;
}

int main(int argc, char *argv[])
{
    const auto found = argc > 1 ? registry().find(argv[1]) : registry().end();
    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test arguments]\ntests:\n", argv[0]);
        for (const auto &[name, entry] : registry())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // Qt Test sees the program and its own arguments, as if the class were the whole executable.
    std::vector<char *> args{argv[0]};
    // Leaves out the test's name: `core_tests amqp_client -v2` passes on `core_tests -v2`.
    args.insert(args.end(), argv + 2, argv + argc);
    // Counted before the closing null pointer, which is not an argument.
    int count = int(args.size());
    args.push_back(nullptr);

    const Entry &entry = found->second;
    switch (entry.app) {
    case StationTest::App::Gui: {
        QApplication app(count, args.data());
        app.setAttribute(Qt::AA_Use96Dpi, true);
        return entry.run(count, args.data());
    }
    case StationTest::App::Core: {
        QCoreApplication app(count, args.data());
        app.setAttribute(Qt::AA_Use96Dpi, true);
        return entry.run(count, args.data());
    }
    case StationTest::App::None:
        break;
    }
    return entry.run(count, args.data());
}
