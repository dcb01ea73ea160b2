#pragma once

#include <QTest>

/// The tests of one area (core, ui, e2e) are one executable: each test file adds its class under the
/// file's name (tst_amqp_client.cpp → "amqp_client"), and the executable runs the class its first
/// argument names, the rest being Qt Test's own arguments: `tests/core_tests amqp_client -v2`.
namespace StationTest {

/// The application object a test class runs in, as QTEST_MAIN, QTEST_GUILESS_MAIN and
/// QTEST_APPLESS_MAIN give it.
enum class App { None, Core, Gui };

using Run = int (*)(int argc, char **argv);

/// Adds a test class; `file` is the test file's path. Returns a value only to be stored.
int add(const char *file, App app, Run run);

} // namespace StationTest

#define STATION_TEST_CONCAT_(a, b) a##b
#define STATION_TEST_CONCAT(a, b) STATION_TEST_CONCAT_(a, b)

#define STATION_TEST_ADD(TestObject, app)                                                                   \
    static const int STATION_TEST_CONCAT(stationTestAdded_, TestObject) =                                   \
        StationTest::add(__FILE__, app, [](int argc, char **argv) {                                         \
            TestObject tc;                                                                                  \
            QTEST_SET_MAIN_SOURCE_PATH                                                                      \
            return QTest::qExec(&tc, argc, argv);                                                           \
        });

#define STATION_TEST_MAIN(TestObject) STATION_TEST_ADD(TestObject, StationTest::App::Gui)
#define STATION_TEST_GUILESS_MAIN(TestObject) STATION_TEST_ADD(TestObject, StationTest::App::Core)
#define STATION_TEST_APPLESS_MAIN(TestObject) STATION_TEST_ADD(TestObject, StationTest::App::None)
