/*
 * Builds the window that frames the deck controller and wires its menus to it. The constructor
 * reads the library on a worker thread while it builds the styled widget tree, then creates the
 * actions, the menus and the DeckRemote, in that order, because each step uses what the one before
 * made. Work the first picture does not need goes to AfterFirstPaint. Menu slots either forward to
 * the deck's members or open non-modal windows that delete themselves on close. The Even Loudness
 * choice persists in an INI file, and closing this window closes every other top-level window.
 */
#include "app/mainwindow.h"

#include <future>
#include <optional>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/afterfirstpaint.h"
#include "app/programinfo.h"
#include "app/textedit.h"
#include "controls/deckdrops.h"
#include "controls/deckremote.h"
#include "controls/midilearndialog.h"
#include "deck/qtplayerctl.h"
#include "dialogs/exportaudio.h"
#include "dialogs/importfolder.h"
#include "dialogs/librarymgr.h"
#include "library/logcategories.h"
#include "library/paths.h"
#include "library/sampletypes.h"
#include "online/feedback.h"
#include "online/onlineservices.h"
#include "online/updatecheck.h"
#include "player/player.h"
#include "render/mixrenderer.h"
#include "tempo/tempoctrl.h"

namespace {

// The options the user sets in the menus, kept next to the MIDI controller map.
QString optionsFile()
{
    // Rebuilt on each call; the folder follows the application and organization names in effect
    // when it is called.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/options.ini");
}

// The one key that both the start-up read and the write in toggleEvenLoudness use.
const char kEvenLoudnessKey[] = "EvenLoudness";

// On until the user turns it off.
bool rememberedEvenLoudness()
{
    // A fresh QSettings reads the file on every call; when no value is stored yet, the default
    // true is returned.
    return QSettings(optionsFile(), QSettings::IniFormat).value(QLatin1String(kEvenLoudnessKey), true).toBool();
}

} // namespace

MainWindow::MainWindow(bool checkForUpdatesAtStart)
    : QMainWindow(nullptr)
{
    // The library's folders are walked while the window is built; the deck's rows draw from them.
    std::future<std::optional<Sampora::Contents>> libraryContents = std::async(std::launch::async, &Sampora::read, Paths::configPath());

    updateChecker = new UpdateCheck(this, false);
    // An update starting closes the window, and through closeEvent that closes every other window
    // too.
    connect(updateChecker, &UpdateCheck::updateStarted, this, &MainWindow::close);

    // Must come before the style sheets and icons below name pixmaps: files, since Qt resolves
    // such prefixed names through registered search paths.
    Paths::registerImageSearchPath();
    // Style sheets go on before the widgets they cover: a sheet set on a filled tree
    // polishes every widget below it again, menus never opened included.
    setStyleSheet(QStringLiteral("Background-color:#040B19; color:white; "));
    // The menu bar's own sheet overrides the window's white text with black over an image repeated
    // across its width.
    menuBar()->setStyleSheet(QStringLiteral(" color:black;Background:url(pixmaps:menubackground.png) repeat-x;"));
    auto *central = new QWidget;
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 5);

    // The expanding policy lets the logo share leftover height with the deck, which the layout
    // places below it.
    auto *logo = new QWidget(central);
    logo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    logo->setStyleSheet(QStringLiteral("background:url(pixmaps:applogo.png) no-repeat;"));
    layout->addWidget(logo);

    // Made in place: moving a finished form under the window would polish it all again.
    deck = new QTplayerCtl(central, std::move(libraryContents), Player::FirstDecodes::WhenReleased);
    // Keeps the layout from squeezing the deck's rows away when the window shrinks to its 370x160
    // minimum.
    deck->setMinimumSize(300, 200);
    layout->addWidget(deck);

    // These fields, not the current geometry, are what addWindowSize and deleteWindowSize step
    // from, so a size the user dragged to is replaced on the next step.
    windowWidth = 480;
    windowHeight = 340;

    // createActions must run first: the menus list its actions, the DeckRemote takes quantizeAct
    // and bpmAct, and createActions itself needs deck to push the remembered loudness.
    createActions();
    createMenus();

    DeckRemote::Options remoteOptions;
    // With startLater the remote does nothing until remote->start() runs from the
    // after-first-paint queue below.
    remoteOptions.startLater = true;
    remote = new DeckRemote(deck, this, quantizeAct, bpmAct, remoteOptions);
    connect(remote->drops(), &DeckDrops::status, this, [this](const QString &message) {
        // Drop reports stay up for 10000 ms, that is 10 s.
        statusBar()->showMessage(message, 10000);
    });
    // A folder dropped on the deck opens the import dialog with that folder already chosen.
    connect(remote->drops(), &DeckDrops::folderDropped, this, &MainWindow::importFolder);

    const QString libraryProblem = ProgramInfo::libraryProblem();
    // A timeout of 0 keeps the greeting until another message replaces it; a library problem takes
    // the greeting's place.
    statusBar()->showMessage(libraryProblem.isEmpty() ? tr("Make your sample library work for you!") : libraryProblem, 0);
    setWindowTitle(tr("Sampora: Beta 0.2"));
    setMinimumSize(370, 160);
    resize(windowWidth, windowHeight);

    // What the first picture does not need waits until it is on screen: the rows' first samples
    // are decoded and the sound output is made then, or on the spot for a play before.
    afterFirstPaint = new AfterFirstPaint(this);
    // The jobs run in the order added, one per event-loop turn: decodes, then output, then remote,
    // then the optional update check.
    afterFirstPaint->add([this] { deck->releaseFirstDecodes(); });
    afterFirstPaint->add([this] { deck->prepareOutput(); });
    afterFirstPaint->add([this] { remote->start(); });
    if (checkForUpdatesAtStart)
        afterFirstPaint->add([this] { updateChecker->quietCheck(); });
}

TextEdit *MainWindow::newestHelpViewer() const
{
    // QPointer gives null once the newest viewer has closed and deleted itself; viewers opened
    // earlier are not tracked.
    return helpViewer.data();
}

void MainWindow::addWindowSize()
{
    // Each call adds 20 px, so from 340 two calls give 380; deleteWindowSize takes 20 off the same
    // field.
    windowHeight += 20;
    resize(windowWidth, windowHeight);
}

void MainWindow::deleteWindowSize()
{
    windowHeight -= 20;
    resize(windowWidth, windowHeight);
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // A new menu is made on every right-click; WA_DeleteOnClose frees it when it closes, so
    // repeated clicks do not pile up menus.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(saveAct);
    menu->popup(event->globalPos());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The base handler runs first; the other windows are closed only if the event is still
    // accepted afterwards.
    QMainWindow::closeEvent(event);
    // The deck and its controls live in this window. A help viewer, feedback form or
    // library manager left open must not keep the program (and the deck's sound) going
    // without them: they close too, and with the last window the event loop ends.
    if (event->isAccepted())
        QApplication::closeAllWindows();
}

void MainWindow::showDisposable(QWidget *window)
{
    // Set before show so the widget deletes itself once the user closes it; a plain pointer kept
    // past that would dangle, which is why helpViewer is a QPointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

QAction *MainWindow::createAction(const QString &text, void (MainWindow::*slot)(), bool checkable)
{
    // A checkable action has already toggled when triggered fires, so slots such as toggleQuantize
    // read the new isChecked().
    auto *action = new QAction(text, this);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void MainWindow::createActions()
{
    importAct = createAction(tr("&Import Samples..."), &MainWindow::import);
    importAct->setShortcuts(QKeySequence::Italic);
    importAct->setStatusTip(tr("Open a folder containing samples"));

    saveAct = createAction(tr("&Save"), &MainWindow::save);
    saveAct->setShortcuts(QKeySequence::Save);
    saveAct->setStatusTip(tr("Save the document to disk"));

    openMixAct = createAction(tr("&Open Mix..."), &MainWindow::openMix);
    openMixAct->setShortcuts(QKeySequence::Open);
    openMixAct->setStatusTip(tr("Play a saved mix again"));

    exportAudioAct = createAction(tr("Export Mix as &Audio..."), &MainWindow::exportAudio);
    // Sets the action's first enabled state and tips from whatever the deck would render now.
    updateExportAction();

    exitAct = new QAction(tr("E&xit"), this);
    exitAct->setShortcuts(QKeySequence::Quit);
    exitAct->setStatusTip(tr("Exit the application"));
    // Exit goes through QWidget::close, so closeEvent and its closing of the other windows apply
    // here too.
    connect(exitAct, &QAction::triggered, this, &QWidget::close);

    aboutAct = createAction(tr("&About"), &MainWindow::about);
    aboutAct->setStatusTip(tr("Show the application's About box"));

    hipHopAct = createAction(tr("&Hip Hop"), &MainWindow::hipHop, true);
    hipHopAct->setShortcut(QKeySequence(tr("Ctrl+H")));
    technoAct = createAction(tr("T&echno"), &MainWindow::techno, true);
    technoAct->setShortcut(QKeySequence(tr("Ctrl+T")));
    customAct = createAction(tr("Cu&stom"), &MainWindow::custom, true);
    customAct->setShortcut(QKeySequence(tr("Ctrl+M")));

    bpmAct = createAction(tr("BPM Matching"), &MainWindow::toggleBPM, true);
    bpmAct->setShortcut(QKeySequence(tr("Ctrl+B")));
    // toggleBPM flips the tempo controller's own state rather than passing this check on, so the
    // two stay in step only while they start equal.
    bpmAct->setChecked(true);
    // Ctrl+Q quits; Ctrl+U is free on every desktop.
    quantizeAct = createAction(tr("&Quantize"), &MainWindow::toggleQuantize, true);
    quantizeAct->setShortcut(QKeySequence(tr("Ctrl+U")));
    quantizeAct->setStatusTip(tr("Next, previous and rows joining in wait for the next bar line"));
    quantizeAct->setChecked(true);
    evenLoudnessAct = createAction(tr("Even &Loudness"), &MainWindow::toggleEvenLoudness, true);
    evenLoudnessAct->setStatusTip(tr("Every sample plays at one loudness; the mix never clips"));
    // setChecked emits no triggered signal, so the remembered value has to be handed to the deck
    // by hand on the next line.
    evenLoudnessAct->setChecked(rememberedEvenLoudness());
    deck->setEvenLoudness(evenLoudnessAct->isChecked());

    player1MelodyAct = createAction(tr("Melody"), &MainWindow::player1Melody, true);
    player1BeatAct = createAction(tr("beat/effects"), &MainWindow::player1Beat, true);
    player1BassAct = createAction(tr("beat/bass"), &MainWindow::player1Bass, true);
    player2MelodyAct = createAction(tr("Melody"), &MainWindow::player2Melody, true);
    player2BeatAct = createAction(tr("beat/effects"), &MainWindow::player2Beat, true);
    player2BassAct = createAction(tr("beat/bass"), &MainWindow::player2Bass, true);
    player3MelodyAct = createAction(tr("Melody"), &MainWindow::player3Melody, true);
    player3BeatAct = createAction(tr("beat/effects"), &MainWindow::player3Beat, true);
    player3BassAct = createAction(tr("beat/bass"), &MainWindow::player3Bass, true);

    libraryAct = createAction(tr("Sample Library"), &MainWindow::editLibrary);
    libraryAct->setShortcut(QKeySequence(tr("Ctrl+L")));
    midiLearnAct = createAction(tr("&MIDI Learn..."), &MainWindow::midiLearn);
    midiLearnAct->setStatusTip(tr("Tie the deck's controls to the keys, pads and knobs of a MIDI controller"));
    updateAct = createAction(tr("Check For Updates"), &MainWindow::checkForUpdates);
    feedbackAct = createAction(tr("Provide Feedback"), &MainWindow::getFeedback);
    if (!OnlineServices::isConfigured()) {
        // This build names no service address: say so rather than offer what cannot work.
        updateAct->setText(tr("Check For Updates (service not configured)"));
        feedbackAct->setText(tr("Provide Feedback (service not configured)"));
        updateAct->setEnabled(false);
        feedbackAct->setEnabled(false);
    }
    helpAct = createAction(tr("Quick Reference"), &MainWindow::displayHelp);
    helpAct->setShortcut(QKeySequence(tr("F1")));

    // The initial checks mirror the state the deck starts in: hip hop playlist, rows of
    // melody, beat/effects and beat/bass, matching on.
    const struct {
        // Each entry becomes an exclusive QActionGroup, owned by the window, in which checking one
        // action unchecks the other two.
        QList<QAction *> actions;
        QAction *checked;
    } groups[] = {
        {{customAct, hipHopAct, technoAct}, hipHopAct},
        {{player1MelodyAct, player1BeatAct, player1BassAct}, player1MelodyAct},
        {{player2MelodyAct, player2BeatAct, player2BassAct}, player2BeatAct},
        {{player3MelodyAct, player3BeatAct, player3BassAct}, player3BassAct},
    };
    for (const auto &g : groups) {
        auto *group = new QActionGroup(this);
        for (QAction *action : g.actions)
            group->addAction(action);
        // Checked after grouping so the group enforces exclusivity; no triggered is emitted, so no
        // slot runs at start-up.
        g.checked->setChecked(true);
    }
}

void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(importAct);
    fileMenu->addAction(openMixAct);
    fileMenu->addAction(saveAct);
    fileMenu->addAction(exportAudioAct);
    // The menu shows why the export is off when no row plays.
    fileMenu->setToolTipsVisible(true);
    // Recomputed each time the File menu opens, so the enabled state matches the rows playing at
    // that moment.
    connect(fileMenu, &QMenu::aboutToShow, this, &MainWindow::updateExportAction);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->addAction(libraryAct);
    editMenu->addAction(midiLearnAct);
    editMenu->addSeparator();
    editMenu->addAction(bpmAct);
    editMenu->addAction(quantizeAct);
    editMenu->addAction(evenLoudnessAct);

    playlistMenu = menuBar()->addMenu(tr("&Playlist"));
    genreMenu = playlistMenu->addMenu(tr("Genre"));
    playlistMenu->addSeparator();
    genreMenu->addAction(hipHopAct);
    genreMenu->addAction(technoAct);
    genreMenu->addAction(customAct);
    player1Menu = playlistMenu->addMenu(tr("Player 1"));
    player1Menu->addActions({player1MelodyAct, player1BeatAct, player1BassAct});
    player2Menu = playlistMenu->addMenu(tr("Player 2"));
    player2Menu->addActions({player2MelodyAct, player2BeatAct, player2BassAct});
    player3Menu = playlistMenu->addMenu(tr("Player 3"));
    player3Menu->addActions({player3MelodyAct, player3BeatAct, player3BassAct});

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addAction(helpAct);
    helpMenu->addAction(updateAct);
    helpMenu->addAction(feedbackAct);
    menuBar()->addSeparator();
    helpMenu->addAction(aboutAct);
}

void MainWindow::import()
{
    // The menu path passes an empty folder, leaving the choice of folder to the dialog.
    importFolder(QString());
}

void MainWindow::importFolder(const QString &folder)
{
    // Parented to the window, then freed on close by showDisposable.
    auto *dialog = new ImportFolder(this);
    dialog->selectDirectory(folder);
    // A folder just imported is playable at once: the deck's library reads config.xml again.
    connect(dialog, &QDialog::accepted, deck, &QTplayerCtl::updatePlaylist);
    qCDebug(lcApp) << "showing Dialog";
    showDisposable(dialog);
}

void MainWindow::save()
{
    deck->save();
}

void MainWindow::openMix()
{
    // Not modal, like every other dialog here: the deck keeps playing while the user looks.
    auto *chooser = new QFileDialog(this, tr("Open Mix"), QString(), tr("Saved mixes (*Info.txt);;All files (*)"));
    // The object name lets the chooser be found with findChild.
    chooser->setObjectName(QStringLiteral("openMixChooser"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // The non-native dialog shows without blocking. ExistingFile makes fileSelected carry the path
    // of one file that exists.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(QFileDialog::ExistingFile);
    connect(chooser, &QFileDialog::fileSelected, this, &MainWindow::openChosenMix);
    chooser->show();
}

void MainWindow::openChosenMix(const QString &path)
{
    // Opening a mix can change whether tempo matching is on, so the BPM check is set afterwards
    // from the controller, and set false when the deck has none.
    const MixReader::OpenedMix mix = deck->openMix(path);
    bpmAct->setChecked(deck->tempoCtrl && deck->tempoCtrl->isMatching());
    // No error and nothing skipped: the mix opened whole, so no report is shown.
    if (mix.error.isEmpty() && mix.skipped.isEmpty())
        return;
    QString text;
    // An error text wins. Otherwise the heading depends on copies: none gives "Nothing ... could
    // be opened", some give "opened without". The skipped names follow one per line; for example,
    // no error, two copies and skipped {a.wav} give an Information box ending in a.wav.
    if (!mix.error.isEmpty())
        text = mix.error;
    else if (mix.copies.isEmpty())
        text = tr("Nothing of the mix \"%1\" could be opened:").arg(mix.project);
    else
        text = tr("The mix \"%1\" was opened without:").arg(mix.project);
    if (!mix.skipped.isEmpty())
        text += QLatin1Char('\n') + mix.skipped.join(QLatin1Char('\n'));
    // A Warning when nothing was copied, otherwise an Information box; non-modal, and freed when
    // closed.
    auto *report = new QMessageBox(mix.copies.isEmpty() ? QMessageBox::Warning : QMessageBox::Information,
                                   tr("Open Mix"), text, QMessageBox::Ok, this);
    report->setObjectName(QStringLiteral("openMixReport"));
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setModal(false);
    report->show();
}

void MainWindow::updateExportAction()
{
    // Export is offered only when mixToRender holds at least one row.
    const bool anyRowPlays = !deck->mixToRender().rows.isEmpty();
    exportAudioAct->setEnabled(anyRowPlays);
    const QString why = anyRowPlays ? tr("Render the rows playing now to one audio file")
                                    : tr("Start a row playing to export the mix as audio");
    exportAudioAct->setStatusTip(why);
    exportAudioAct->setToolTip(why);
}

void MainWindow::exportAudio()
{
    const RenderJob mix = deck->mixToRender();
    // Rows can stop between opening the menu and the click: the action is refreshed and nothing is
    // exported.
    if (mix.rows.isEmpty()) {
        updateExportAction();
        return;
    }
    // The default length reads each row's file header: quick, but not free on a slow disk.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int bars = MixRenderer::defaultBars(mix);
    QApplication::restoreOverrideCursor();
    // The dialog receives the snapshot taken above together with the default bar count.
    auto *dialog = new ExportAudioDialog(mix, bars, this);
    dialog->setObjectName(QStringLiteral("exportAudioDialog"));
    connect(dialog, &ExportAudioDialog::exported, this, [this](const QString &path) {
        statusBar()->showMessage(tr("Exported %1").arg(QDir::toNativeSeparators(path)), 10000);
    });
    showDisposable(dialog);
}

void MainWindow::about()
{
    QMessageBox::about(this, tr("About Menu"),
                       tr("Sampora %1. Based on VLC %2. All rights reserved.\n"
                          "Copyright (C) the Sampora developers.")
                               .arg(QStringLiteral(SAMPORA_VERSION), ProgramInfo::vlcVersion())
                           + QStringLiteral("\n\n") + ProgramInfo::libraryText());
}

void MainWindow::hipHop()
{
    deck->changeGenre(HipHop);
}

void MainWindow::techno()
{
    deck->changeGenre(Techno);
}

void MainWindow::custom()
{
    deck->changeGenre(Custom);
}

void MainWindow::toggleBPM()
{
    // Relies on deck->tempoCtrl being set. openChosenMix later sets bpmAct from the controller,
    // which brings the check back in step.
    deck->tempoCtrl->toggleMatching();
}

void MainWindow::toggleQuantize()
{
    // The check has already toggled, so its value is the new quantize state.
    deck->setQuantize(quantizeAct->isChecked());
}

void MainWindow::toggleEvenLoudness()
{
    deck->setEvenLoudness(evenLoudnessAct->isChecked());
    // Written on every toggle, so rememberedEvenLoudness sees it at the next start.
    QSettings(optionsFile(), QSettings::IniFormat).setValue(QLatin1String(kEvenLoudnessKey), evenLoudnessAct->isChecked());
}

void MainWindow::setPlayerSampleType(int row, int type)
{
    // row is 0 to 2 and type one of Melody, Beat or Bass, both supplied by the nine slots below.
    deck->players[row]->setSampleType(type);
}

// Nine fixed slots, since each action's triggered connects to an argument-free member; each slot
// binds one row and one type.
void MainWindow::player1Melody() { setPlayerSampleType(0, Melody); }
void MainWindow::player1Beat() { setPlayerSampleType(0, Beat); }
void MainWindow::player1Bass() { setPlayerSampleType(0, Bass); }
void MainWindow::player2Melody() { setPlayerSampleType(1, Melody); }
void MainWindow::player2Beat() { setPlayerSampleType(1, Beat); }
void MainWindow::player2Bass() { setPlayerSampleType(1, Bass); }
void MainWindow::player3Melody() { setPlayerSampleType(2, Melody); }
void MainWindow::player3Beat() { setPlayerSampleType(2, Beat); }
void MainWindow::player3Bass() { setPlayerSampleType(2, Bass); }

void MainWindow::editLibrary()
{
    // No parent, so the manager is its own top-level window; an accepted edit makes the deck
    // reload its playlist.
    auto *manager = new LibraryMgr;
    showDisposable(manager);
    connect(manager, &QDialog::accepted, deck, &QTplayerCtl::updatePlaylist);
}

void MainWindow::midiLearn()
{
    // The remote builds the learn window, parented to this window; it is freed when closed.
    showDisposable(remote->createLearnWindow(this));
}

void MainWindow::checkForUpdates()
{
    updateChecker->manualCheck();
}

void MainWindow::getFeedback()
{
    showDisposable(new Feedback);
}

void MainWindow::displayHelp()
{
    // A new viewer on every call, each a top-level window: earlier ones stay open, and only the
    // newest is tracked.
    helpViewer = new TextEdit(nullptr);
    helpViewer->loadDocument(Paths::dataDir() + QStringLiteral("/help.html"));
    showDisposable(helpViewer);
}
