// Times a cold start of the application: from the moment the process is
// started to the first paint of its main window, with a 1 MB note in place.
// Each run is a fresh process in fresh user folders (so every run is a first
// launch); the application reports the first paint on the system's monotonic
// clock ("--report-first-paint") and quits.
//
// Usage: startup_cold_run [runs] [platform]   (defaults: 10, offscreen)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "bench/ProseCorpus.h"

extern char** environ;

namespace {

constexpr qsizetype kNoteBytes = 1024 * 1024;

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// The first 1 MB of the prose corpus, cut at a line end.
QByteArray oneMegabyteNote() {
    QByteArray text = prosebench::proseCorpus().toUtf8().left(kNoteBytes);
    text.truncate(text.lastIndexOf('\n') + 1);
    return text;
}

// One start in fresh folders; milliseconds from spawn to first paint, or a
// negative value when the application did not report one.
double timeOneStart(const std::string& program, const std::string& platform, const QByteArray& note) {
    QTemporaryDir home;
    const QDir folders(home.path());
    folders.mkpath(QStringLiteral("data/org.scrivloom.Scrivloom"));
    QFile file(folders.filePath(QStringLiteral("data/org.scrivloom.Scrivloom/text.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(note) != note.size()) {
        return -1;
    }
    file.close();

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (!variable.starts_with("XDG_CONFIG_HOME=") && !variable.starts_with("XDG_DATA_HOME=") &&
            !variable.starts_with("XDG_CACHE_HOME=")) {
            environment.push_back(variable);
        }
    }
    const std::string base = home.path().toStdString();
    environment.push_back("XDG_CONFIG_HOME=" + base + "/config");
    environment.push_back("XDG_DATA_HOME=" + base + "/data");
    environment.push_back("XDG_CACHE_HOME=" + base + "/cache");
    std::vector<char*> envp;
    for (auto& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    std::string programArgument = program;
    std::string report = "--report-first-paint";
    std::string platformOption = "-platform";
    std::string platformName = platform;
    char* argv[] = {programArgument.data(), report.data(), platformOption.data(), platformName.data(),
                    nullptr};

    int output[2];
    if (pipe(output) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const long long started = monotonicNanoseconds();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return -1;
    }
    std::string printed;
    char buffer[4096];
    for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;) {
        printed.append(buffer, static_cast<std::size_t>(count));
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);

    const auto marker = printed.find("first-paint ");
    if (marker == std::string::npos) {
        return -1;
    }
    const long long painted = std::stoll(printed.substr(marker + 12));
    return static_cast<double>(painted - started) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string platform = argc > 2 ? argv[2] : "offscreen";
    const QByteArray note = oneMegabyteNote();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double milliseconds = timeOneStart(SCRIVLOOM_PROGRAM, platform, note);
        if (milliseconds < 0) {
            std::cerr << "startup_cold_run: the application reported no first paint\n";
            return 1;
        }
        times.push_back(milliseconds);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "start to first paint, %d runs, %.2f MB note, platform %s: min %.1f ms, median %.1f ms, max %.1f "
        "ms\n",
        runs, static_cast<double>(note.size()) / (1024.0 * 1024.0), platform.c_str(), times.front(),
        times[times.size() / 2], times.back());
    return 0;
}
