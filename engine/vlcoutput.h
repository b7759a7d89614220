#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QStringList>

#include "engine/mixoutput.h"

class DeckMixer;
class VlcPlayback;

// The deck's mix through libvlc to the loudspeaker. A writer thread moves the mix into a small
// pipe that libvlc reads as an endless WAV file of float frames. libvlc reads a pipe about 200 ms
// ahead of the loudspeaker (media callbacks: about 490 ms, whatever the options), and that
// read-ahead is how late a move placed at the mixer's read head is heard.
//
// The libvlc instance is made on first use, or by prepare(): making it loads libvlc's plugins,
// which the program's start need not wait for.
class VlcOutput : public MixOutput {
public:
    VlcOutput(DeckMixer &mixer, const QStringList &vlcArguments);
    ~VlcOutput() override;
    VlcOutput(const VlcOutput &) = delete;
    VlcOutput &operator=(const VlcOutput &) = delete;

    void start() override;
    void pause() override;
    void resume() override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    bool isPaused() const override { return m_paused; }
    qint64 playedMs() const override;

    // Sees every block of the mix on its way to libvlc, with the deck frame of its first frame,
    // on the writer's thread: what the deck sends to the loudspeaker, for measuring it.
    using Tap = std::function<void(qint64 firstFrame, const float *frames, qint64 count)>;
    void setTap(Tap tap);

    // Makes the libvlc instance now, so that the first start() does not wait for it.
    void prepare();
    VlcPlayback &playback();
    const VlcPlayback &playback() const;

private:
    void writeLoop(int fd);
    void stopWriter();

    DeckMixer &m_mixer;
    const QStringList m_arguments;
    // Made on first use, also through the const accessor: it is there for the caller either way.
    mutable std::unique_ptr<VlcPlayback> m_playback;
    std::thread m_writer;
    std::atomic<bool> m_stopWriter { false };
    int m_readFd = -1;
    std::mutex m_tapLock;
    Tap m_tap;
    bool m_running = false;
    bool m_paused = false;
};
