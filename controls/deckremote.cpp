/*
 * Connects the deck to outside controls: MIDI messages pass from the input through the map to the
 * deck controls, media-key calls reach the deck through the actions built in mediaActions, and
 * drops go to DeckDrops. A timer polls the deck every quarter second, builds an MprisState from
 * its rows and transport, and hands it to the media service. The stopped flag is shared by the
 * stop button, the stop action and polling. It is set by a stop and cleared once the deck is seen
 * playing, so an idle deck reads Stopped rather than Paused. Opening the MIDI ports and taking the
 * bus name wait for start() when the options ask for it.
 */
#include "controls/deckremote.h"

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QSlider>
#include <QTimer>

#include "controls/deckcontrols.h"
#include "controls/deckdrops.h"
#include "controls/deckrows.h"
#include "controls/midiinput.h"
#include "controls/midilearndialog.h"
#include "controls/midimap.h"
#include "deck/qtplayerctl.h"
#include "player/player.h"

namespace {

// How often the media keys' view of the deck is brought up to date: the rows move on to new
// samples by themselves, and a sound menu need not follow faster than this.
constexpr int kPollMs = 250;

} // namespace

DeckRemote::DeckRemote(QTplayerCtl *deck, QMainWindow *window, QAction *quantize, QAction *matching,
                       Options options)
    : QObject(window)
    , deck(deck)
    , useSessionBus(options.useSessionBus)
{
    map = new MidiMap(options.midiSettings, this);
    deckControls = new DeckControls(deck, quantize, matching, this);
    connect(map, &MidiMap::triggered, deckControls, &DeckControls::trigger);

    deckDrops = new DeckDrops(deck, window, this);

    media = new MprisService(mediaActions(window), this);
    // The window's own stop button sets the flag too, so a stop from either place shows as Stopped
    // until something plays again.
    connect(deck->stopButton, &QAbstractButton::clicked, this, [this] { stopped = true; });
    poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &DeckRemote::pollDeck);
    poll->start(kPollMs);
    // One poll at once, so the service holds the deck's real state instead of the default one for
    // the first 250 ms.
    pollDeck();
    if (!options.startLater)
        start();
}

void DeckRemote::start()
{
    // The input pointer doubles as the once-only guard: a second call finds it set and returns.
    if (input)
        return;
    input = new MidiInput(this);
    connect(input, &MidiInput::received, map, &MidiMap::handle);
    connect(input, &MidiInput::portsChanged, this, [this](const QStringList &open) {
        ports = open;
        emit midiPortsChanged(open);
    });
    // Without the bus the service stays unregistered; polling still updates its state, but update
    // sends nothing.
    if (useSessionBus)
        media->registerOn(QDBusConnection::sessionBus());
}

DeckRemote::~DeckRemote() = default;

MprisService::Actions DeckRemote::mediaActions(QMainWindow *window)
{
    MprisService::Actions actions;
    actions.playPause = [this] { deck->playPause(); };
    actions.play = [this] {
        // Play and pause test the deck's flag first because playPause toggles, so a play request
        // while playing would otherwise pause.
        if (!deck->playing)
            deck->playPause();
    };
    actions.pause = [this] {
        if (deck->playing)
            deck->pause();
    };
    actions.stop = [this] {
        deck->stop();
        stopped = true;
    };
    actions.next = [this] { deck->next(); };
    actions.previous = [this] { deck->previous(); };
    actions.raise = [window] {
        window->showNormal();
        window->raise();
        window->activateWindow();
    };
    actions.quit = [window] { window->close(); };
    actions.setVolume = [this](double volume) {
        QSlider *slider = deck->volumeSlider;
        // The 0 to 1 volume is scaled by the slider's maximum, e.g. 0.5 with a maximum of 99 gives
        // lround(49.5) = 50. The value is also kept as the saved volume, which unmuting restores.
        slider->setValue(int(std::lround(volume * slider->maximum())));
        deck->savedVolume = slider->value();
    };
    // Every call is acted on at once, and the properties it changed are told right after.
    const auto followed = [this](std::function<void()> act) {
        return [this, act] {
            act();
            pollDeck();
        };
    };
    // Raise, quit and setVolume are left unwrapped, so a volume change is reported at the next
    // poll.
    for (std::function<void()> *act : {&actions.playPause, &actions.play, &actions.pause, &actions.stop,
                                       &actions.next, &actions.previous})
        *act = followed(*act);
    return actions;
}

MprisState DeckRemote::deckState() const
{
    MprisState state;
    const std::array<DeckRow, 5> rows = DeckRow::of(deck);
    bool anyPlays = deck->playing;
    for (const DeckRow &row : rows) {
        const Player *player = row.player;
        // Any single row playing makes the deck count as playing, even when the transport flag is
        // off.
        anyPlays |= player->isPlaying();
        if (player->disabled || player->currentTrack().file.isEmpty())
            continue;
        const int bpm = player->tempo().bpm;
        // The BPM as heard, e.g. 95 at rate 1.05 gives lround(99.75) = 100; a sample without a
        // tempo gives -1.
        state.rows.append({player->currentTrack().file,
                           bpm > 0 ? int(std::lround(bpm * player->playbackRate())) : -1});
    }
    state.status = anyPlays ? MprisState::Playing : (stopped ? MprisState::Stopped : MprisState::Paused);
    const QSlider *volume = deck->volumeSlider;
    // A slider with a maximum of 0 would divide by zero, so it reads as volume 0.
    state.volume = volume->maximum() > 0 ? double(volume->value()) / volume->maximum() : 0.0;
    return state;
}

void DeckRemote::pollDeck()
{
    MprisState state = deckState();
    // Only an actual Playing state clears the flag, so pausing after a stop still reads Stopped.
    if (state.status == MprisState::Playing)
        stopped = false;
    media->update(state);
}

MidiLearnDialog *DeckRemote::createLearnWindow(QWidget *parent)
{
    // The dialog starts from the last port list and follows later changes through the signal.
    auto *dialog = new MidiLearnDialog(deckControls, map, ports, parent);
    connect(this, &DeckRemote::midiPortsChanged, dialog, &MidiLearnDialog::showPorts);
    return dialog;
}
