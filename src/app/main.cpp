#include "app/application.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "notes/register_names.h"
#include "platform/crash_reporter.h"
#include "platform/errors.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"
#include "platform/qt_printers.h"
#include "platform/qt_prompter.h"
#include "platform/spell_checker.h"
#include "store/data_module.h"

#include <QDir>
#include <cstdio>
#include <cstring>
#include <optional>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Medrova %s\n", MEDROVA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: medrova [--dir PROGRAM_DIRECTORY] [--version]\n");
            return 0;
        }
    }

    MedrovaApplication app(argc, argv);
    app.setApplicationName(TMainForm::title());
    app.setApplicationVersion(QStringLiteral(MEDROVA_VERSION));
    ProgramDir::initFromArguments(app.arguments());
    CrashReporter::install(ProgramDir::file(QStringLiteral("CrashReports")), app.applicationVersion());

    QtPrompter prompter;
    Prompter::install(&prompter);
    QtPrinterList printers;
    PrinterList::install(&printers);

    const QString pending = CrashReporter::takePendingReport();
    if (!pending.isEmpty())
        prompter.information(QStringLiteral("Medrova ended unexpectedly last time. A crash report was "
                                            "written to %1")
                                 .arg(QDir::toNativeSeparators(pending)));

    // Start-up, in its fixed order. The main window runs the single-instance check while it
    // is created; a second instance has asked the first to come forward and ends here. The data
    // module is opened after that check but outlives the window, whose panes show its tables.
    std::optional<TDataModule1> dataModule;
    // The spell checker outlives the windows whose editors it marks.
    std::optional<SpellChecker> speller;
    std::optional<RegisterNames> registerNames;
    TMainForm mainForm;
    const auto finish = [&](int rc) {
        // The tables are written as the data module goes.
        if (dataModule) {
            try {
                dataModule->shutDown();
            } catch (const MedrovaError& e) {
                prompter.error(e.text());
            }
        }
        SpellChecker::install(nullptr);
        Prompter::install(nullptr);
        PrinterList::install(nullptr);
        return rc;
    };
    if (!mainForm.isPrimaryInstance())
        return finish(0);
    auto* splash = new TFormSplash;
    splash->show();
    QCoreApplication::processEvents();
    // The data module opens the tables; the splash closes as the last act of loading them.
    dataModule.emplace();
    QObject::connect(&*dataModule, &TDataModule1::startUpFinished, splash, &QWidget::close);
    try {
        dataModule->startUp();
    } catch (const MedrovaError& e) {
        splash->close();
        prompter.error(e.text());
        delete splash;
        dataModule.reset();
        return finish(1);
    }
    delete splash;

    speller.emplace(SpellChecker::findDictionaries(), ProgramDir::file(SpellChecker::customFileName()));
    SpellChecker::install(&*speller);
    registerNames.emplace(dataModule->kbmTablePatient(), *speller);

    // The users come first; declining the first-use setup ends the program.
    if (!mainForm.SetupProgram(*dataModule))
        return finish(0);
    // The panes and the note tabs over the opened tables, with the Add Diagnosis dialog.
    mainForm.attachDataModule(*dataModule);
    QCoreApplication::processEvents();
    // The login password, before any other window: a cancelled login ends the program before
    // the main window, and with it any patient or presentation, has been shown.
    if (!mainForm.ConfirmPassword())
        return finish(0);
    if (!speller->customFileError().isEmpty())
        prompter.warning(speller->customFileError());
    mainForm.createLongLivedWindows();

    mainForm.showMaximized();
    mainForm.offerRecoveredNotes();
    return finish(app.exec());
}
