// Work sent off the UI thread comes back to it: its result, or its failure as the very exception
// it was, so callers catch and show it as if the work had run in place.
#include "await_task.h"

#include "core/network/conflict_exception.h"
#include "core/platform/background.h"
#include "core/base/station_exception.h"
#include "test_main.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// Builds both the text made by describe and the expected text of the data rows, so the two sides
// agree on the number of a kind without any row spelling it out.
QString stationFailureText(StationException::Kind kind, const QString &text)
{
    return QStringLiteral("StationException(kind %1): %2").arg(int(kind)).arg(text);
}

/// What a caller makes of a failure: its kind as the caller tells kinds apart, and its text.
QString describe(const std::exception_ptr &failure)
{
    // An exception_ptr can only be looked into by rethrowing it. Handlers are tried from top to
    // bottom, so ConflictException has to stand before the more general StationException, or a
    // conflict would be described as a plain station failure. The pointer must not be null, and an
    // exception of a type not listed here leaves this function.
    try {
        std::rethrow_exception(failure);
    } catch (const ConflictException &e) {
        return QStringLiteral("ConflictException[%1]: %2").arg(e.prefix(), e.text());
    } catch (const StationException &e) {
        return stationFailureText(e.kind(), e.text());
    } catch (const std::runtime_error &e) {
        return QStringLiteral("std::runtime_error: ") + QString::fromUtf8(e.what());
    } catch (int code) {
        return QStringLiteral("int: %1").arg(code);
    }
}

} // namespace

class TestBackground : public QObject
{
    Q_OBJECT

private slots:
    void resultArrivesOnTheCallersThread()
    {
        QThread *caller = QThread::currentThread();
        QThread *worker = nullptr;
        QThread *resumed = nullptr;
        auto run = [&]() -> QCoro::Task<QByteArray> {
            const auto work = [&worker] {
                worker = QThread::currentThread();
                return QByteArray(3, 'x');
            };
            QByteArray result = co_await runInBackground(work);
            resumed = QThread::currentThread();
            co_return result;
        };
        QCOMPARE(awaitTask(run()), QByteArray("xxx"));
        // This check has to come first: if the work never ran, worker would still be null, and
        // null also differs from caller, so the next line would pass.
        QVERIFY(worker);
        QVERIFY(worker != caller);
        QCOMPARE(resumed, caller);
    }

    void workWithoutResultIsAwaited()
    {
        std::atomic_bool done = false;
        const auto work = [&done] { done = true; };
        // The lambda is a temporary that lives until the end of this whole statement, so its
        // captures stay valid for the coroutine while awaitTask waits. The 0 only gives the task a
        // result, as the work has none.
        awaitTask([&]() -> QCoro::Task<int> {
            co_await runInBackground(work);
            co_return 0;
        }());
        QVERIFY(done);
    }

    // The station closing while work runs: its callers are abandoned, never resumed into what is gone.
    void callerIsAbandonedWhenItsGuardGoes_data()
    {
        QTest::addColumn<bool>("guardStays");
        QTest::addRow("guard stays") << true;
        QTest::addRow("guard destroyed meanwhile") << false;
    }
    void callerIsAbandonedWhenItsGuardGoes()
    {
        QFETCH(bool, guardStays);
        auto guard = std::make_unique<QObject>();
        std::atomic_bool release = false;
        std::atomic_bool finished = false;
        bool resumed = false;
        const auto work = [&release, &finished] {
            // Holds the work in the background until the test has decided about the guard, so the
            // guard always goes while the work is still unfinished.
            while (!release)
                QThread::msleep(1);
            finished = true;
            return 7;
        };
        // The coroutine reads its captures through the lambda: the lambda must outlive it.
        const auto wait = [&]() -> QCoro::Task<> {
            co_await runInBackground(work, guard.get());
            resumed = true;
        };
        // A QCoro task starts running when it is called, so the work is already handed over when
        // control comes back here, with the coroutine suspended at its co_await.
        [[maybe_unused]] auto waiting = wait();
        if (!guardStays)
            guard.reset();
        release = true;
        QTRY_VERIFY(finished);
        // The work sets finished before it returns, so the coroutine cannot be expected to have
        // resumed yet. Running the event loop a little longer lets the resume arrive when the
        // guard stays, and lets a wrong one show when it is gone.
        QTest::qWait(50);
        QCOMPARE(resumed, guardStays);
    }

    void failureKeepsItsKindAndText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caught");
        QTest::addRow("station failure of one kind")
            << "file" << stationFailureText(StationException::Kind::FileSystem, "Cannot write /p/a.bin: disk full");
        // The word appears twice because describe puts the prefix in brackets and the text of the
        // exception already begins with it.
        QTest::addRow("a kind derived twice") << "conflict" << "ConflictException[Conflict: ]: Conflict: box moved";
        QTest::addRow("station failure of another kind")
            << "archive" << stationFailureText(StationException::Kind::Archive, "damaged");
        QTest::addRow("standard library failure") << "runtime" << "std::runtime_error: out of range";
        QTest::addRow("not an exception class") << "int" << "int: 7";
    }
    void failureKeepsItsKindAndText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caught);
        // The kind is captured by value, so each copy of the lambda carries its own. A kind that
        // matches no branch ends at throw 7, which is what the "int" row uses.
        const auto fail = [kind] {
            if (kind == QLatin1String("file"))
                throw StationException(StationException::Kind::FileSystem, QStringLiteral("Cannot write /p/a.bin: disk full"));
            if (kind == QLatin1String("conflict"))
                throw ConflictException(QStringLiteral("box moved"));
            if (kind == QLatin1String("archive"))
                throw StationException(StationException::Kind::Archive, QStringLiteral("damaged"));
            if (kind == QLatin1String("runtime"))
                throw std::runtime_error("out of range");
            throw 7;
        };
        for (const bool withResult : {false, true}) {
            std::exception_ptr failure;
            try {
                if (withResult) {
                    const auto work = [fail] {
                        fail();
                        // Never reached; it makes the lambda return an int, so that the form with
                        // a result is the one tested.
                        return 1;
                    };
                    awaitTask(runInBackground(work));
                } else {
                    awaitTask([&]() -> QCoro::Task<int> {
                        co_await runInBackground(fail);
                        co_return 0;
                    }());
                }
            } catch (...) {
                failure = std::current_exception();
            }
            // If nothing was thrown, failure is still null and must not reach describe, which
            // would rethrow it. The message tells which of the two forms lost the exception.
            QVERIFY2(failure, withResult ? "with a result" : "without a result");
            QCOMPARE(describe(failure), caught);
        }
    }
};

STATION_TEST_GUILESS_MAIN(TestBackground)
#include "tst_background.moc"
