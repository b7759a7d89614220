/*
 * Starts the program. Help and version requests are answered under a console-only QCoreApplication
 * and the program exits. Otherwise a QApplication is made, the command line is processed, the
 * sample library is seeded with any problem logged, and the main window is shown before the event
 * loop takes over.
 */
#include <QApplication>
#include <QIcon>

#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/programinfo.h"
#include "app/translations.h"
#include "library/librarylocation.h"
#include "library/logcategories.h"
#include "library/paths.h"
#include "player/samplememory.h"

namespace {

// --help and --version are answered without a window system, so they work on any terminal.
int answerOnTerminal(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Translations translations;
    CommandLine commandLine;
    commandLine.process(app);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    SampleMemory::returnFreedSamplesToTheSystem();
    ProgramInfo::identify();
    // Checked on the raw argv before any application object exists, because a QApplication needs a
    // window system.
    if (CommandLine::asksForTextOnly(argc, argv))
        return answerOnTerminal(argc, argv);

    QApplication app(argc, argv);
    const Translations translations;
    CommandLine commandLine;
    commandLine.process(app);

    QString error;
    // Neither a failed seed nor a reported library problem stops start-up; both are only logged
    // and the window still opens.
    if (!Paths::libraryLocation().seed(&error))
        qCWarning(lcApp).noquote() << "The sample library could not be prepared:" << error;
    else if (const QString problem = ProgramInfo::libraryProblem(); !problem.isEmpty())
        qCWarning(lcApp).noquote() << problem;

    MainWindow window(commandLine.updateCheckAtStart());
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("sampora"), QIcon(QStringLiteral("pixmaps:sampora-icon.png"))));
    window.show();
    return app.exec();
}
