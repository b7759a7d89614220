/*
 * Records the null sink's monitor by spawning parec with its stdout on a pipe, while a reader
 * thread appends the raw s16le stereo bytes and logs the wall time and cumulative frame count of
 * each read. stop() ends parec, joins the reader, reaps the child and folds the bytes into a mono
 * signal, which it hands to Recording together with the arrival log. Recording maps between frames
 * and wall time through those arrivals. start() must come before stop(), and the destructor stops
 * a running capture.
 */
#include "recorder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

#include "player/player.h"

extern char **environ;

namespace {

constexpr int kBytesPerFrame = 4; // s16le stereo

} // namespace

Recording::Recording(std::vector<float> mono, std::vector<Arrival> arrivals)
    : m_mono(std::move(mono))
    , m_arrivals(std::move(arrivals))
{
}

double Recording::wallMsOf(qint64 frame) const
{
    // Each arrival is a late bound on when its frames were rendered (the pipe and the scheduler
    // only add delay); the tightest bound of the arrivals around the frame is the estimate.
    auto it = std::lower_bound(m_arrivals.begin(), m_arrivals.end(), frame,
        [](const Arrival &a, qint64 f) { return a.frames <= f; });
    double best = -1;
    for (; it != m_arrivals.end() && it->frames <= frame + kRate; ++it) {
        // With an arrival at 1000 ms carrying 44100 frames, frame 22050 gets the bound 1000 - 500
        // = 500 ms. Only arrivals up to one second past the frame are tried, and the result stays
        // -1 if there are none.
        const double bound = it->wallMs - framesToMs(it->frames - frame);
        if (best < 0 || bound < best)
            best = bound;
    }
    return best;
}

qint64 Recording::frameAt(double wallMs) const
{
    if (m_arrivals.empty())
        return 0;
    auto it = std::lower_bound(m_arrivals.begin(), m_arrivals.end(), wallMs,
        [](const Arrival &a, double w) { return a.wallMs < w; });
    if (it == m_arrivals.end())
        --it;
    // The estimate is anchored at the last frame of the first arrival at or after wallMs, or of
    // the last arrival; at 990 ms against a wallMs of 1000, 441 frames are added.
    const double at = wallMsOf(it->frames - 1);
    return it->frames - 1 + qint64((wallMs - at) * kRate / 1000.0);
}

Recorder::~Recorder()
{
    if (m_pid > 0)
        stop();
}

bool Recorder::start()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // The child closes both pipe ends, so only its stdout holds the write end.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const char *argv[] = { "parec", "-d", "ci_sink.monitor", "--raw", "--format=s16le", "--rate=44100",
        "--channels=2", "--latency-msec=2", nullptr };
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "parec", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that read() returns 0 once parec exits.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    m_pid = pid;
    m_fd = pipeFds[0];
    m_bytes.clear();
    // This reserves 60 s of capture, 4 * 44100 * 60 bytes.
    m_bytes.reserve(size_t(kBytesPerFrame) * Recording::kRate * 60);
    m_arrivals.clear();
    m_reader = std::thread([this] { readAll(); });
    QTest::qWait(400); // the stream is connected and recording silence
    return true;
}

void Recorder::readAll()
{
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of stream or any error other than EINTR ends the thread.
        if (got <= 0)
            return;
        const double now = Player::wallClockMs();
        m_bytes.insert(m_bytes.end(), buffer, buffer + got);
        // A read may split a frame; the division counts only whole frames.
        m_arrivals.push_back({ now, qint64(m_bytes.size() / kBytesPerFrame) });
    }
}

double Recorder::readerCpuMs()
{
    clockid_t clock {};
    timespec used {};
    if (!m_reader.joinable() || pthread_getcpuclockid(m_reader.native_handle(), &clock) != 0
        || clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) * 1000.0 + double(used.tv_nsec) / 1e6;
}

Recording Recorder::stop()
{
    if (m_pid <= 0)
        return {};
    // SIGTERM must come first: parec's exit closes the pipe, which lets readAll return and the
    // join finish.
    kill(pid_t(m_pid), SIGTERM);
    if (m_reader.joinable())
        m_reader.join();
    int status = 0;
    waitpid(pid_t(m_pid), &status, 0);
    // The descriptor is closed only after the join, because the reader still uses it until then.
    close(m_fd);
    m_pid = -1;
    m_fd = -1;

    std::vector<float> mono(m_bytes.size() / kBytesPerFrame);
    for (size_t i = 0; i < mono.size(); ++i) {
        int16_t lr[2];
        std::memcpy(lr, m_bytes.data() + i * kBytesPerFrame, sizeof lr);
        // The channel sum over 65536 is their mean scaled to 1.0; two samples of 32767 give about
        // 0.99997.
        mono[i] = float((int(lr[0]) + int(lr[1])) / 65536.0);
    }
    m_bytes = {};
    return Recording(std::move(mono), std::move(m_arrivals));
}
