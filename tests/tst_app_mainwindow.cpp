// The main window's frame, menus and actions, checked on the real window with its deck.
#include <QtTest>

#include <QActionGroup>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "app/mainwindow.h"
#include "app/programinfo.h"
#include "app/textedit.h"
#include "deck/qtplayerctl.h"
#include "dialogs/exportaudio.h"
#include "dialogs/importfolder.h"
#include "dialogs/librarymgr.h"
#include "dialogs/savefiles.h"
#include "library/paths.h"
#include "library/sampora.h"
#include "online/filedownloader.h"
#include "online/onlineservices.h"
#include "online/updatecheck.h"
#include "player/player.h"
#include "support/menumnemonics.h"
#include "support/testsupport.h"
#include "tempo/tempoctrl.h"
#include "tools/audiogen.h"
#include "tst_online_server.h"

namespace {

// One line per menu entry: the menu titles that lead to it and its text; "-" is a separator.
QStringList describe(const QList<QAction *> &actions, const QString &prefix = QString())
{
    QStringList lines;
    for (QAction *a : actions) {
        const QString name = prefix + (a->isSeparator() ? QStringLiteral("-") : a->text());
        lines << name;
        // A submenu's entries follow its own line, prefixed with that line, so a nested entry
        // reads like "&File > &Save" and the tree comes out depth first.
        if (a->menu())
            lines << describe(a->menu()->actions(), name + QStringLiteral(" > "));
    }
    return lines;
}

} // namespace

// Each test gets a fresh, shown MainWindow from init() that cleanup() destroys; the program folder
// and the local server are made once in initTestCase() and live across all tests, so a test that
// changes shared files or settings puts them back.
class TestAppMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void frame();
    void identityMatchesTheDesktopEntry();
    void unwritableLibraryIsToldAtStart();
    void windowSizeSteps_data();
    void windowSizeSteps();
    void menuTree();
    void actions_data();
    void actions();
    void choiceGroups();
    void genreAndTypeReachTheDeck();
    void bpmMatchingTwiceStaysOn();
    void evenLoudnessIsRemembered();
    void statusTipReplacesGreeting();
    void eachQuickReferenceOpensAViewer();
    void dialogsOpenAnewAndModeless();
    void exitCloses();
    void withoutServiceAddressNothingIsAsked();
    void importIsPlayableAtOnce();
    void droppedFolderFillsTheImport();
    void closedWindowsAreFreed();
    void exitEndsTheProgramWithOtherWindowsOpen();
    void openMixReportsWhatItLeftOut();
    void exportAudioRendersThePlayingRows();
    void playBeforeTheFirstPaintPlays();

private:
    QAction *entry(const QString &path) const;
    // The visible windows of a class that the last action opened, newest last.
    static QList<QWidget *> shownWindows(const char *className);

    // The program folder with config.xml and the melody, beats and bass sample folders that every
    // window's library reads.
    std::unique_ptr<TempProgramDir> dir;
    // Local HTTP server; its manifestRequests count shows how many update checks a window has
    // made.
    std::unique_ptr<TestHttpServer> http;
    std::unique_ptr<MainWindow> window;
};

void TestAppMainWindow::initTestCase()
{
    ProgramInfo::identify();
    dir = std::make_unique<TempProgramDir>();
    // Each sample folder with the type attribute it is imported as.
    const struct {
        const char *folder;
        const char *type;
    } folders[] = {{"melody", "melody"}, {"beats", "beat"}, {"bass", "bass"}};
    QByteArray config("<sampora>\n");
    for (const auto &f : folders) {
        QDir().mkpath(dir->path() + QLatin1Char('/') + QLatin1String(f.folder));
        // Two half-second tones per folder, e.g. "melody/melody 1 90bpm.wav" at 220 Hz and
        // "melody/melody 2 90bpm.wav" at 440 Hz.
        for (int i = 1; i <= 2; ++i)
            QVERIFY(AudioGen::writeWav(QStringLiteral("%1/%2/%2 %3 90bpm.wav").arg(dir->path(), QLatin1String(f.folder)).arg(i),
                                       AudioGen::tone(0.5, 220.0 * i)));
        // Each folder is marked with its own type and all three genres, so a row of any type finds
        // samples whichever genre is chosen.
        config += QStringLiteral(" <imported_folder path=\"%1\" %2=\"1\" hipHop=\"1\" techno=\"1\" custom=\"1\"/>\n")
                      .arg(QLatin1String(f.folder), QLatin1String(f.type))
                      .toUtf8();
    }
    dir->writeFile(QStringLiteral("config.xml"), config + "</sampora>\n");
    // The automatic update check at construction goes to a local server, never out.
    http = std::make_unique<TestHttpServer>();
    http->manifest = "<update><version>0.2</version></update>";
    // Set before init() builds the first window, so its update check already goes to the local
    // server.
    OnlineServices::setBaseUrl(http->baseUrl());
}

void TestAppMainWindow::init()
{
    // A new window per test, so no test sees the menu states, dialogs or rows another one left.
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestAppMainWindow::cleanup()
{
    // Also frees a window a test built in place of the one from init().
    window.reset();
}

// Walks the menu bar one title at a time, matching each title's full text with its '&'; null when
// any step is missing.
QAction *TestAppMainWindow::entry(const QString &path) const
{
    QList<QAction *> actions = window->menuBar()->actions();
    QAction *found = nullptr;
    for (const QString &title : path.split(QStringLiteral(" > "))) {
        const auto it = std::find_if(actions.cbegin(), actions.cend(), [&](QAction *a) { return a->text() == title; });
        if (it == actions.cend())
            return nullptr;
        found = *it;
        // A title that names a plain action leaves no actions to search, so a path going on below
        // it yields null.
        actions = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return found;
}

void TestAppMainWindow::frame()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Sampora: Beta 0.2"));
    // The window starts 480 by 340; windowSizeSteps counts its height steps from here.
    QCOMPARE(window->size(), QSize(480, 340));
    QCOMPARE(window->minimumSize(), QSize(370, 160));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Make your sample library work for you!"));
    QCOMPARE(window->styleSheet(), QStringLiteral("Background-color:#040B19; color:white; "));
    QCOMPARE(window->deckController()->minimumSize(), QSize(300, 200));
    QCOMPARE(window->deckController()->parentWidget(), window->centralWidget());
    // The logo strip sits above the deck in the central widget's layout.
    QLayout *layout = window->centralWidget()->layout();
    // Two items: the logo strip first, then the deck.
    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->contentsMargins(), QMargins(5, 5, 5, 5));
    QCOMPARE(layout->itemAt(0)->widget()->styleSheet(), QStringLiteral("background:url(pixmaps:applogo.png) no-repeat;"));
    QCOMPARE(layout->itemAt(1)->widget(), window->deckController());

    // Slots are reachable by name (nothing connects the window-size pair), in this order.
    const QMetaObject *meta = window->metaObject();
    QStringList names;
    // From methodOffset() only what MainWindow itself declares is listed, in declaration order, so
    // the expected string pins both the set and the order.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        names << QString::fromLatin1(meta->method(i).methodSignature());
    QCOMPARE(names.join(QLatin1Char(' ')),
             QStringLiteral("import() save() about() hipHop() techno() custom() toggleBPM() toggleQuantize() toggleEvenLoudness() "
                            "player1Melody() player1Beat() player1Bass() player2Melody() player2Beat() player2Bass() "
                            "player3Melody() player3Beat() player3Bass() editLibrary() checkForUpdates() getFeedback() "
                            "displayHelp() addWindowSize() deleteWindowSize() openMix() openChosenMix(QString) "
                            "exportAudio() updateExportAction() midiLearn() importFolder(QString)"));
    // addWindowSize and deleteWindowSize are public while the other slots may be private, as
    // displayHelp is.
    QCOMPARE(meta->method(meta->indexOfSlot("addWindowSize()")).access(), QMetaMethod::Public);
    QCOMPARE(meta->method(meta->indexOfSlot("displayHelp()")).access(), QMetaMethod::Private);
}

// Docks and task bars find the menu entry of a running window by its app id (Wayland: the
// desktop file name) or its class (X11: the application name, StartupWMClass in the entry).
void TestAppMainWindow::identityMatchesTheDesktopEntry()
{
    const QString appId = QGuiApplication::desktopFileName();
    QFile entry(qEnvironmentVariable("SAMPORA_SOURCE_DIR") + QStringLiteral("/app/") + appId + QStringLiteral(".desktop"));
    // A missing desktop file, or an empty app id, fails with the file's path in the message.
    QVERIFY2(!appId.isEmpty() && entry.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(entry.fileName()));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    // The X11 class a task bar sees is the application name, so the entry's StartupWMClass must
    // equal it.
    QVERIFY(lines.contains(QStringLiteral("StartupWMClass=") + QCoreApplication::applicationName()));
    // SAMPORA_VERSION is a value the build defines; the program's reported version must match it.
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(SAMPORA_VERSION));
}

// A library that cannot be written is told at start, not found out at the first import.
void TestAppMainWindow::unwritableLibraryIsToldAtStart()
{
    // The window from init() read the usual config; a new one has to be built under the blocked
    // path.
    window.reset();
    QTemporaryDir root;
    // A plain file stands where the config folder's parent must be, so the folder below it can
    // never be made.
    QFile blocker(root.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Paths::setConfigFile(blocker.fileName() + QStringLiteral("/sampora/config.xml"));
    window = std::make_unique<MainWindow>();
    const QString problem = window->statusBar()->currentMessage();
    const QString about = ProgramInfo::libraryText();
    // Reset before the checks, since a failing QVERIFY returns at once and would leave later tests
    // with the blocked path.
    Paths::setConfigFile(QString());
    QVERIFY2(problem.startsWith(QStringLiteral("Changes to the library cannot be saved: the folder ")), qPrintable(problem));
    // The About text's library part ends with the same message on a line of its own.
    QVERIFY2(about.endsWith(QLatin1Char('\n') + problem), qPrintable(about));
}

void TestAppMainWindow::windowSizeSteps_data()
{
    QTest::addColumn<QString>("steps"); // '+' addWindowSize, '-' deleteWindowSize
    QTest::addColumn<int>("remembered");
    QTest::addColumn<int>("height");

    // From the 340-pixel start each step moves the height by 20: two larger give 380, and one
    // smaller after them 360.
    QTest::newRow("two larger") << "++" << 380 << 380;
    QTest::newRow("two larger, one smaller") << "++-" << 360 << 360;
    // The remembered height has no floor; the window stops at its minimum.
    QTest::newRow("ten smaller") << "----------" << 140 << 160;
    // Ten smaller leave 140 remembered; one larger brings it to 160, which the window already has.
    QTest::newRow("ten smaller, one larger") << "----------+" << 160 << 160;
}

void TestAppMainWindow::windowSizeSteps()
{
    QFETCH(QString, steps);
    QFETCH(int, remembered);
    QFETCH(int, height);
    // invokeMethod returns false when the window has no slot of that name, failing the row.
    for (QChar step : steps)
        QVERIFY(QMetaObject::invokeMethod(window.get(), step == QLatin1Char('+') ? "addWindowSize" : "deleteWindowSize"));
    QCOMPARE(window->rememberedHeight(), remembered);
    // Only the height steps; the width stays 480.
    QCOMPARE(window->size(), QSize(480, height));
}

void TestAppMainWindow::menuTree()
{
    const QStringList expected{
        QStringLiteral("&File"),
        QStringLiteral("&File > &Import Samples..."),
        QStringLiteral("&File > &Open Mix..."),
        QStringLiteral("&File > &Save"),
        QStringLiteral("&File > Export Mix as &Audio..."),
        QStringLiteral("&File > -"),
        QStringLiteral("&File > E&xit"),
        QStringLiteral("&Edit"),
        QStringLiteral("&Edit > Sample Library"),
        QStringLiteral("&Edit > &MIDI Learn..."),
        QStringLiteral("&Edit > -"),
        QStringLiteral("&Edit > BPM Matching"),
        QStringLiteral("&Edit > &Quantize"),
        QStringLiteral("&Edit > Even &Loudness"),
        QStringLiteral("&Playlist"),
        QStringLiteral("&Playlist > Genre"),
        QStringLiteral("&Playlist > Genre > &Hip Hop"),
        QStringLiteral("&Playlist > Genre > T&echno"),
        QStringLiteral("&Playlist > Genre > Cu&stom"),
        QStringLiteral("&Playlist > -"),
        QStringLiteral("&Playlist > Player 1"),
        QStringLiteral("&Playlist > Player 1 > Melody"),
        QStringLiteral("&Playlist > Player 1 > beat/effects"),
        QStringLiteral("&Playlist > Player 1 > beat/bass"),
        QStringLiteral("&Playlist > Player 2"),
        QStringLiteral("&Playlist > Player 2 > Melody"),
        QStringLiteral("&Playlist > Player 2 > beat/effects"),
        QStringLiteral("&Playlist > Player 2 > beat/bass"),
        QStringLiteral("&Playlist > Player 3"),
        QStringLiteral("&Playlist > Player 3 > Melody"),
        QStringLiteral("&Playlist > Player 3 > beat/effects"),
        QStringLiteral("&Playlist > Player 3 > beat/bass"),
        QStringLiteral("&Help"),
        QStringLiteral("&Help > Quick Reference"),
        QStringLiteral("&Help > Check For Updates"),
        QStringLiteral("&Help > Provide Feedback"),
        QStringLiteral("&Help > &About"),
        QStringLiteral("-"), // on the menu bar itself, after the Help menu
    };
    // Separators and submenus are compared too, so a moved, renamed or extra entry fails here.
    QCOMPARE(describe(window->menuBar()->actions()), expected);
    // Any clash is printed in the failure message.
    const QStringList clashes = TestSupport::mnemonicClashes(window->menuBar()->actions());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    QCOMPARE(window->menuBar()->styleSheet(), QStringLiteral(" color:black;Background:url(pixmaps:menubackground.png) repeat-x;"));
}

void TestAppMainWindow::actions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");

    // The standard keys follow the platform; on Linux these are Ctrl+I, Ctrl+S and Ctrl+Q.
    QTest::newRow("import") << "&File > &Import Samples..." << QKeySequence(QKeySequence::Italic) << "Open a folder containing samples" << false << false;
    QTest::newRow("open mix") << "&File > &Open Mix..." << QKeySequence(QKeySequence::Open) << "Play a saved mix again" << false << false;
    QTest::newRow("save") << "&File > &Save" << QKeySequence(QKeySequence::Save) << "Save the document to disk" << false << false;
    // Nothing plays yet: the entry says what it needs.
    QTest::newRow("export audio") << "&File > Export Mix as &Audio..." << QKeySequence()
                                  << "Start a row playing to export the mix as audio" << false << false;
    QTest::newRow("exit") << "&File > E&xit" << QKeySequence(QKeySequence::Quit) << "Exit the application" << false << false;
    QTest::newRow("about") << "&Help > &About" << QKeySequence() << "Show the application's About box" << false << false;
    // The genre entries are checkable with no status tip, and Hip Hop is the one checked at start.
    QTest::newRow("hip hop") << "&Playlist > Genre > &Hip Hop" << QKeySequence(QStringLiteral("Ctrl+H")) << "" << true << true;
    QTest::newRow("techno") << "&Playlist > Genre > T&echno" << QKeySequence(QStringLiteral("Ctrl+T")) << "" << true << false;
    QTest::newRow("custom") << "&Playlist > Genre > Cu&stom" << QKeySequence(QStringLiteral("Ctrl+M")) << "" << true << false;
    // BPM Matching starts checked, which bpmMatchingTwiceStaysOn relies on.
    QTest::newRow("bpm") << "&Edit > BPM Matching" << QKeySequence(QStringLiteral("Ctrl+B")) << "" << true << true;
    QTest::newRow("even loudness") << "&Edit > Even &Loudness" << QKeySequence()
                                   << "Every sample plays at one loudness; the mix never clips" << true << true;
    const char *types[] = {"Melody", "beat/effects", "beat/bass"};
    for (int player = 1; player <= 3; ++player) {
        for (int t = 0; t < 3; ++t) {
            // Player p's entry t is checked when t is p - 1: for player 2 that is t = 1,
            // beat/effects.
            QTest::addRow("player %d %s", player, types[t])
                << QStringLiteral("&Playlist > Player %1 > %2").arg(player).arg(QLatin1String(types[t])) << QKeySequence() << ""
                << true << (t == player - 1); // rows start as melody, beat/effects, beat/bass
        }
    }
    QTest::newRow("library") << "&Edit > Sample Library" << QKeySequence(QStringLiteral("Ctrl+L")) << "" << false << false;
    QTest::newRow("midi learn") << "&Edit > &MIDI Learn..." << QKeySequence()
                                << "Tie the deck's controls to the keys, pads and knobs of a MIDI controller" << false << false;
    QTest::newRow("updates") << "&Help > Check For Updates" << QKeySequence() << "" << false << false;
    QTest::newRow("feedback") << "&Help > Provide Feedback" << QKeySequence() << "" << false << false;
    QTest::newRow("help") << "&Help > Quick Reference" << QKeySequence(QStringLiteral("F1")) << "" << false << false;
}

void TestAppMainWindow::actions()
{
    QFETCH(QString, path);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, statusTip);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    // A path not found fails the row here, before the null action is used.
    QAction *action = entry(path);
    QVERIFY(action);
    QCOMPARE(action->shortcut(), keys);
    QCOMPARE(action->statusTip(), statusTip);
    QCOMPARE(action->isCheckable(), checkable);
    QCOMPARE(action->isChecked(), checked);
    // Owned by the window itself, not by the menu that shows it.
    QCOMPARE(action->parent(), window.get());
}

void TestAppMainWindow::choiceGroups()
{
    QAction *hipHop = entry(QStringLiteral("&Playlist > Genre > &Hip Hop"));
    QAction *techno = entry(QStringLiteral("&Playlist > Genre > T&echno"));
    QAction *custom = entry(QStringLiteral("&Playlist > Genre > Cu&stom"));
    QVERIFY(hipHop->actionGroup() && hipHop->actionGroup()->isExclusive());
    // The group lists its actions in the order they joined it: custom, then hip hop, then techno.
    QCOMPARE(hipHop->actionGroup()->actions(), (QList<QAction *>{custom, hipHop, techno}));
    techno->trigger();
    QVERIFY(techno->isChecked() && !hipHop->isChecked() && !custom->isChecked());
    techno->trigger(); // choosing it again keeps it
    QVERIFY(techno->isChecked());

    QAction *p2Melody = entry(QStringLiteral("&Playlist > Player 2 > Melody"));
    QAction *p2Beat = entry(QStringLiteral("&Playlist > Player 2 > beat/effects"));
    QAction *p1Melody = entry(QStringLiteral("&Playlist > Player 1 > Melody"));
    p2Melody->trigger();
    QVERIFY(p2Melody->isChecked() && !p2Beat->isChecked());
    QVERIFY(p1Melody->isChecked()); // each player's group is its own
}

void TestAppMainWindow::genreAndTypeReachTheDeck()
{
    QTplayerCtl *deck = window->deckController();
    entry(QStringLiteral("&Playlist > Genre > Cu&stom"))->trigger();
    // Triggering an entry sets the deck library's genre at once.
    QCOMPARE(deck->library->genre(), Custom);
    entry(QStringLiteral("&Playlist > Genre > T&echno"))->trigger();
    QCOMPARE(deck->library->genre(), Techno);
    entry(QStringLiteral("&Playlist > Genre > &Hip Hop"))->trigger();
    QCOMPARE(deck->library->genre(), HipHop);

    // A type choice applies from the row's next sample, not to the one it holds.
    const QString held = deck->players[1]->currentTrack().file;
    // Row 2 starts as beat/effects, so the sample it holds comes from the beats folder.
    QVERIFY(held.contains(QLatin1String("/beats/")));
    entry(QStringLiteral("&Playlist > Player 2 > Melody"))->trigger();
    QCOMPARE(deck->players[1]->type(), int(Melody));
    QCOMPARE(deck->players[1]->currentTrack().file, held);
    // Drawing the row's next sample picks it from the melody folder now.
    deck->p2Next();
    QVERIFY2(deck->players[1]->currentTrack().file.contains(QLatin1String("/melody/")), qPrintable(deck->players[1]->currentTrack().file));
    entry(QStringLiteral("&Playlist > Player 3 > beat/effects"))->trigger();
    QCOMPARE(deck->players[2]->type(), int(Beat));
    entry(QStringLiteral("&Playlist > Player 1 > beat/bass"))->trigger();
    QCOMPARE(deck->players[0]->type(), int(Bass));
}

void TestAppMainWindow::bpmMatchingTwiceStaysOn()
{
    QAction *bpm = entry(QStringLiteral("&Edit > BPM Matching"));
    TempoCTRL *tempo = window->deckController()->tempoCtrl;
    // Matching starts on, so the first trigger turns it off and the second back on.
    bpm->trigger();
    QVERIFY(!bpm->isChecked() && !tempo->isMatching());
    bpm->trigger();
    QVERIFY(bpm->isChecked() && tempo->isMatching());
}

void TestAppMainWindow::evenLoudnessIsRemembered()
{
    QAction *even = entry(QStringLiteral("&Edit > Even &Loudness"));
    // Even loudness is on at start.
    QVERIFY(window->deckController()->evenLoudness());
    even->trigger();
    QVERIFY(!even->isChecked() && !window->deckController()->evenLoudness());
    // The next start keeps what the user chose.
    window = std::make_unique<MainWindow>();
    QVERIFY(!entry(QStringLiteral("&Edit > Even &Loudness"))->isChecked());
    QVERIFY(!window->deckController()->evenLoudness());
    // Turned back on and saved, so later tests start with it on again.
    entry(QStringLiteral("&Edit > Even &Loudness"))->trigger();
    window = std::make_unique<MainWindow>();
    QVERIFY(window->deckController()->evenLoudness());
}

void TestAppMainWindow::statusTipReplacesGreeting()
{
    // Showing the entry's status text replaces the greeting that frame() found.
    entry(QStringLiteral("&File > &Save"))->showStatusText(window.get());
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Save the document to disk"));
}

void TestAppMainWindow::eachQuickReferenceOpensAViewer()
{
    // help.html is found in the program's folder, whatever the working directory holds.
    dir->writeFile(QStringLiteral("help.html"), "<html><body><p>Local help</p></body></html>");
    // A help.html in a temporary working directory as well: read by a relative path, the viewer
    // would show "Working directory" instead.
    QTemporaryDir cwd;
    QFile decoy(cwd.path() + QStringLiteral("/help.html"));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.write("<p>Working directory</p>");
    decoy.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());

    QAction *help = entry(QStringLiteral("&Help > Quick Reference"));
    help->trigger();
    TextEdit *first = window->newestHelpViewer();
    help->trigger();
    TextEdit *second = window->newestHelpViewer();
    // Restored before the checks, so a failing one cannot leave later tests in the temporary
    // folder.
    QDir::setCurrent(previous);

    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());
    // A top-level, read-only viewer with no parent; the test deletes both viewers itself.
    QVERIFY(!first->parent() && first->isReadOnly());
    QCOMPARE(second->toPlainText(), QStringLiteral("Local help"));
    // Removed so later tests see the program folder without it.
    QVERIFY(QFile::remove(dir->path() + QStringLiteral("/help.html")));
    delete first;
    delete second;
}

void TestAppMainWindow::dialogsOpenAnewAndModeless()
{
    // Every visible dialog whose class inherits the given name.
    const auto open = [](const char *className) {
        QList<QDialog *> found;
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->isVisible() && w->inherits(className))
                found << qobject_cast<QDialog *>(w);
        }
        return found;
    };
    // Key shortcuts reach only the active window, so the window is made active first.
    QApplication::setActiveWindow(window.get());
    QTRY_COMPARE(QApplication::activeWindow(), window.get());
    // The steps below must print "showing Dialog" twice; the lines are expected and kept out of
    // the output.
    QTest::ignoreMessage(QtDebugMsg, "showing Dialog");
    QTest::ignoreMessage(QtDebugMsg, "showing Dialog");
    // The key and the menu entry each open an import dialog, so two are expected.
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
    entry(QStringLiteral("&File > &Import Samples..."))->trigger();
    // Triggered twice: each trigger opens another manager rather than raising the first.
    entry(QStringLiteral("&Edit > Sample Library"))->trigger();
    entry(QStringLiteral("&Edit > Sample Library"))->trigger();
    entry(QStringLiteral("&Help > Provide Feedback"))->trigger();

    const QList<QDialog *> imports = open("ImportFolder");
    QCOMPARE(imports.size(), 2);
    const QList<QDialog *> managers = open("LibraryMgr");
    QCOMPARE(managers.size(), 2);
    const QList<QDialog *> forms = open("Feedback");
    QCOMPARE(forms.size(), 1);
    // Import dialogs are children of the window and go with it.
    for (QDialog *d : imports) {
        QCOMPARE(d->parentWidget(), window.get());
        QVERIFY(!d->isModal());
    }
    // Managers and the feedback form have no parent, so the test deletes them.
    for (QDialog *d : managers + forms) {
        QVERIFY(!d->parentWidget());
        QVERIFY(!d->isModal());
        delete d;
    }
}

void TestAppMainWindow::exitCloses()
{
    // The quit key comes from the platform's bindings (Ctrl+Q on X11 and Wayland); the
    // offscreen platform of the tests has none, so there the entry is chosen instead.
    const QKeySequence quit(QKeySequence::Quit);
    if (quit.isEmpty()) {
        entry(QStringLiteral("&File > E&xit"))->trigger();
    } else {
        QApplication::setActiveWindow(window.get());
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
        QTest::keyClick(window.get(), quit[0].key(), quit[0].keyboardModifiers());
    }
    // Closing hides the window while the test still holds it.
    QVERIFY(!window->isVisible());
}

void TestAppMainWindow::withoutServiceAddressNothingIsAsked()
{
    // The update checker belongs to the window and goes with it.
    QVERIFY(window->findChild<UpdateCheck *>());

    // With the address cleared, isConfigured() is true only when the build names an address of its
    // own.
    OnlineServices::setBaseUrl(QUrl());
    const bool configured = OnlineServices::isConfigured();
    // Only then does a fresh window show the service entries disabled, with "(service not
    // configured)" added to their text.
    if (!configured) {
        window = std::make_unique<MainWindow>();
        // No downloader exists, so no update check was started.
        QVERIFY(window->findChild<FileDownloader *>() == nullptr);
        for (const char *path : {"&Help > Check For Updates (service not configured)",
                                 "&Help > Provide Feedback (service not configured)"}) {
            QAction *action = entry(QLatin1String(path));
            QVERIFY2(action, path);
            QVERIFY(!action->isEnabled());
        }
    }
    // Restored before the skip, so later windows still ask the local server.
    OnlineServices::setBaseUrl(http->baseUrl());
    if (configured)
        QSKIP("this build names a service address");
}

QList<QWidget *> TestAppMainWindow::shownWindows(const char *className)
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->isVisible() && w->inherits(className))
            found << w;
    }
    return found;
}

// A folder imported from the File menu is in the deck's library at once, not only after the
// library manager has been opened and closed.
void TestAppMainWindow::importIsPlayableAtOnce()
{
    // The import writes the new folder into config.xml; the original is read first so it can be
    // written back.
    QFile config(dir->path() + QStringLiteral("/config.xml"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray original = config.readAll();
    config.close();
    const QString fresh = dir->path() + QStringLiteral("/fresh");
    QVERIFY(QDir().mkpath(fresh));
    QVERIFY(AudioGen::writeWav(fresh + QStringLiteral("/fresh 120bpm.wav"), AudioGen::tone(0.5, 330.0)));

    entry(QStringLiteral("&File > &Import Samples..."))->trigger();
    auto *dialog = window->findChild<ImportFolder *>();
    QVERIFY(dialog);
    // The dialog's editable combo box takes the folder's path as if typed.
    dialog->findChild<QComboBox *>()->setEditText(fresh);
    // The button labelled "&Import" runs the import.
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("&Import"))
            b->click();
    }
    // Read before config.xml is restored, since the check is of the deck's library as the import
    // left it.
    const QList<LibraryFolder> custom = window->deckController()->library->folders(Custom);
    dir->writeFile(QStringLiteral("config.xml"), original);
    // The folder is listed under the Custom genre with the Melody type.
    QVERIFY(custom.contains(LibraryFolder{fresh, Melody}));
}

// A folder dropped on the window opens the import dialog with it; MIDI Learn opens its window.
void TestAppMainWindow::droppedFolderFillsTheImport()
{
    const QString folder = dir->path() + QStringLiteral("/melody");
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(folder)});
    // The events do not take the mime data, so the test owns it and frees it at the end.
    const std::unique_ptr<QMimeData> owned(data);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    // A window that does not accept the enter would never be given a drop in a real drag.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    const QList<QWidget *> imports = shownWindows("ImportFolder");
    QCOMPARE(imports.size(), 1);
    // The combo box holds the dropped folder's path.
    QCOMPARE(imports.first()->findChild<QComboBox *>()->currentText(), folder);
    // Deleted here, so no later test finds this dialog open.
    delete imports.first();

    entry(QStringLiteral("&Edit > &MIDI Learn..."))->trigger();
    const QList<QWidget *> learnWindows = shownWindows("MidiLearnDialog");
    QCOMPARE(learnWindows.size(), 1);
    QCOMPARE(learnWindows.first()->windowTitle(), QStringLiteral("MIDI Learn"));
    delete learnWindows.first();
}

// Every window the menus and the deck open is freed when it closes.
void TestAppMainWindow::closedWindowsAreFreed()
{
    entry(QStringLiteral("&Help > Quick Reference"))->trigger();
    entry(QStringLiteral("&Help > Provide Feedback"))->trigger();
    entry(QStringLiteral("&Edit > Sample Library"))->trigger();
    entry(QStringLiteral("&File > &Import Samples..."))->trigger();
    // Saving from the deck opens a SaveFiles window.
    window->deckController()->save();
    auto *manager = qobject_cast<LibraryMgr *>(shownWindows("LibraryMgr").value(0));
    QVERIFY(manager);
    // The manager's import slot opens a second ImportFolder, which is why two are expected below.
    QVERIFY(QMetaObject::invokeMethod(manager, "import"));

    // Each QPointer turns null once its widget is deleted.
    QList<QPointer<QWidget>> opened;
    for (const char *className : {"TextEdit", "Feedback", "ImportFolder", "SaveFiles", "LibraryMgr"}) {
        const QList<QWidget *> windows = shownWindows(className);
        QCOMPARE(windows.size(), qstrcmp(className, "ImportFolder") == 0 ? 2 : 1);
        for (QWidget *w : windows)
            opened << w;
    }
    for (const QPointer<QWidget> &w : std::as_const(opened)) {
        // Checked first, since closing one window may already have freed another.
        if (w)
            w->close();
    }
    for (const QPointer<QWidget> &w : std::as_const(opened))
        QTRY_VERIFY(w.isNull());
}

// File > Exit (like the update starting its installer) closes the main window, and with it
// the program, even while other windows of it are open.
void TestAppMainWindow::exitEndsTheProgramWithOtherWindowsOpen()
{
    entry(QStringLiteral("&Help > Quick Reference"))->trigger();
    entry(QStringLiteral("&Help > Provide Feedback"))->trigger();
    entry(QStringLiteral("&Edit > Sample Library"))->trigger();
    QList<QPointer<QWidget>> others;
    for (const char *className : {"TextEdit", "Feedback", "LibraryMgr"}) {
        others << shownWindows(className).value(0);
        QVERIFY2(others.last(), className);
    }

    // Exit is triggered from within the event loop started below, as a user's choice would be.
    QTimer::singleShot(0, window.get(), [this] { entry(QStringLiteral("&File > E&xit"))->trigger(); });
    // A guard that ends the loop with 1 after ten seconds, so an exit code of 0 shows the loop was
    // ended by Exit.
    QTimer::singleShot(10000, window.get(), [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window->isVisible());
    // Runs pending deleteLater calls, after which every other window must be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget> &w : std::as_const(others))
        QVERIFY(w.isNull());
}

void TestAppMainWindow::openMixReportsWhatItLeftOut()
{
    // A project folder changed by hand: the line of slot 1 is fine, slot 2's copy is gone.
    const QString folder = dir->filePath(QStringLiteral("Set"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(AudioGen::writeWav(folder + QStringLiteral("/Set_1_90BPM.wav"), AudioGen::tone(2.0, 440.0)));
    QFile info(folder + QStringLiteral("/Set Info.txt"));
    QVERIFY(info.open(QIODevice::WriteOnly));
    // Each line names a file, then its rate after "Playing at:"; only Set_1_90BPM.wav exists in
    // the folder.
    info.write("Set_1_90BPM.wav Playing at:1.000\nSet_2.wav Playing at:1.000\n");
    info.close();

    entry(QStringLiteral("&File > &Open Mix..."))->trigger();
    // The chooser is found by its object name and stays non-modal.
    auto *chooser = window->findChild<QFileDialog *>(QStringLiteral("openMixChooser"));
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    QVERIFY(!chooser->isModal());
    // The chosen file is handed over as if the user had picked it in the dialog.
    emit chooser->fileSelected(info.fileName());

    QTplayerCtl *deck = window->deckController();
    // Slot 1's file is loaded into the first row.
    QCOMPARE(deck->players[0]->currentTrack().file, folder + QStringLiteral("/Set_1_90BPM.wav"));
    QCOMPARE(deck->mode, 1);
    // The saved rates play: matching is off, and the menu says so.
    QVERIFY(!deck->tempoCtrl->isMatching());
    QVERIFY(!entry(QStringLiteral("&Edit > BPM Matching"))->isChecked());
    // The report of what was left out is non-modal and names the missing file.
    auto *report = window->findChild<QMessageBox *>(QStringLiteral("openMixReport"));
    QVERIFY(report);
    QVERIFY(!report->isModal());
    QVERIFY2(report->text().contains(QLatin1String("Set_2.wav")), qPrintable(report->text()));
}

void TestAppMainWindow::exportAudioRendersThePlayingRows()
{
    QAction *exportAudio = entry(QStringLiteral("&File > Export Mix as &Audio..."));
    // Disabled while nothing plays, with a tool tip saying why.
    QVERIFY(!exportAudio->isEnabled());
    QVERIFY(!exportAudio->toolTip().isEmpty());

    QTplayerCtl *deck = window->deckController();
    deck->playPause();
    QTRY_VERIFY_WITH_TIMEOUT(deck->players[0]->isPlaying(), 10000);
    // The entry is re-evaluated when the File menu is about to show, so that signal is emitted by
    // hand here.
    emit entry(QStringLiteral("&File"))->menu()->aboutToShow();
    QVERIFY(exportAudio->isEnabled());
    exportAudio->trigger();

    auto *dialog = window->findChild<ExportAudioDialog *>(QStringLiteral("exportAudioDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    // Half-second loops at 90 BPM: one bar covers the longest.
    QCOMPARE(dialog->job().bars, 1);
    QCOMPARE(dialog->job().gridBpm, 90.0);
    // At least one playing row is in the job.
    QVERIFY(dialog->job().rows.size() >= 1);

    const QString target = dir->filePath(QStringLiteral("export/mix"));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    dialog->findChild<QLineEdit *>(QStringLiteral("exportFile"))->setText(target);
    QPointer<ExportAudioDialog> watched(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("exportButton")), Qt::LeftButton);
    // The dialog closes, or is deleted, once the export is done.
    QTRY_VERIFY_WITH_TIMEOUT(watched.isNull() || !watched->isVisible(), 20000);
    // The extension follows the format; the file is one bar of 90 BPM long.
    QCOMPARE(QFileInfo(target + QStringLiteral(".wav")).size(), 44 + 4 * qint64(117600));
    QVERIFY(window->statusBar()->currentMessage().contains(QLatin1String("mix.wav")));
}

// The sound output, the update check, MIDI and the media keys are set up once the window is
// painted; a Play pressed before that is not lost.
void TestAppMainWindow::playBeforeTheFirstPaintPlays()
{
    window.reset();
    // Requests made so far, so the new window's check shows as exactly one more.
    const int asked = http->manifestRequests;
    window = std::make_unique<MainWindow>();
    window->show();
    // No event has been handled yet: nothing was painted, and the update check has not started.
    QVERIFY(window->findChild<FileDownloader *>() == nullptr);
    QTplayerCtl *deck = window->deckController();
    // Clicked before any event is handled, so Play is pressed before the output exists.
    QTest::mouseClick(deck->playPauseButton, Qt::LeftButton);
    QVERIFY(deck->playing);
    for (Player *player : deck->players)
        QTRY_VERIFY(player->isPlaying());
    // The music slider leaves its minimum once playback moves on.
    QTRY_VERIFY_WITH_TIMEOUT(deck->musicSlider->value() > deck->musicSlider->minimum(), 5000);
    // The update check starts once the window has been painted, and only once.
    QTRY_COMPARE(http->manifestRequests, asked + 1);
}

QTEST_MAIN(TestAppMainWindow)
#include "tst_app_mainwindow.moc"
