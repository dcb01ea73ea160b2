// Logging 2,000 lines while the log destination refuses connections: the longest stall of the UI
// thread's event loop, seen by a 1 ms timer.
#include "core/network/paper_trail_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 refusedPort = probe.serverPort();
    probe.close();
    PaperTrailClient log;
    log.setDestination(QStringLiteral("127.0.0.1"), refusedPort);

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last)
            longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(1);

    // The station logs in bursts (a scan is a dozen key strokes): 20 lines every 10 ms.
    int sent = 0;
    QTimer burst;
    QObject::connect(&burst, &QTimer::timeout, [&] {
        for (int i = 0; i < 20 && sent < 2000; ++i, ++sent)
            log.sendInfoMessageToPaperTrail(QStringLiteral("Keyboard buffer: line %1").arg(sent));
        if (sent >= 2000) {
            burst.stop();
            QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        }
    });
    burst.start(10);
    app.exec();
    std::printf("2000 log lines to a refusing destination: longest event-loop stall %.2f ms (1 ms timer)\n",
                longest / 1e6);
    return 0;
}
