// The program with two notes open for the recovery test: opens a note for each of the first two
// patients of the program directory given, types into both, waits until the recovery copies of
// both are on disk, prints "ready" and is killed.
#include "app/main_window.h"
#include "notes/note_recovery.h"
#include "notes/note_recovery_keeper.h"
#include "notes/note_tabs.h"
#include "platform/note_editor.h"
#include "platform/program_dir.h"
#include "store/data_module.h"
#include "support/scripted_prompter.h"
#include "users/user_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ProgramDir::set(QString::fromLocal8Bit(argv[1]));
    ScriptedPrompter prompter;
    TDataModule1 dm;
    dm.startUp();
    TMainForm form(nullptr, QStringLiteral("MedrovaRecoveryChild%1").arg(QCoreApplication::applicationPid()));
    Users::save({QStringLiteral("Dr. Test")});
    Users::storeCurrent(0, QStringLiteral("Dr. Test"));
    form.SetupProgram(dm);
    form.attachDataModule(dm);
    form.createLongLivedWindows();
    form.noteRecovery()->setDelay(200);
    form.show();
    Table& patients = dm.kbmTablePatient();
    patients.first();
    const char* texts[] = {"First note, typed before the crash.", "Second note, also lost otherwise."};
    for (const char* text : texts) {
        form.noteTabs()->FileNewCmdExecute();
        NoteEditor* e = form.noteTabs()->editorAt(form.noteTabs()->activeIndex());
        QTest::keyClicks(e, QString::fromLatin1(text));
        patients.next();
    }
    QElapsedTimer waited;
    waited.start();
    while (NoteRecovery(NoteRecovery::defaultFolder()).list().size() < 2 && waited.elapsed() < 20000)
        QTest::qWait(50);
    std::printf("ready\n");
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 1;
}
