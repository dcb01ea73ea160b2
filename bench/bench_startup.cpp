// Cold start of the station to its login page, offscreen: wall time and peak resident memory of
// whole processes, so the figure includes loading Qt, fonts and the first layout.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    const char *station = STATION_BINARY;
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    std::vector<double> ms;
    long maxRssKb = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("QUILLON_STATION_QUIT_WHEN_SHOWN", "1", 1);
            execl(station, station, static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "station exited abnormally (status %d)\n", status);
            return 1;
        }
        maxRssKb = std::max(maxRssKb, usage.ru_maxrss);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("cold start to login page: median %.1f ms (min %.1f, max %.1f, %d runs); peak RSS %.1f MB\n",
                ms[ms.size() / 2], ms.front(), ms.back(), runs, maxRssKb / 1024.0);
    return 0;
}
