#pragma once
// Note tabs and the macro commands as the main window wires them, without the main window: a
// workspace and its commands, a tab widget in a window of its own, the pick list, the "Run
// Selected Macro Part" window and the two run buttons. Header-only.

#include "app/commands.h"
#include "app/workspace.h"
#include "macro/insert_entries.h"
#include "macro/macro_commands.h"
#include "macro/paste_macro_form.h"
#include "macro/pick_list_dialog.h"
#include "notes/note_tabs.h"
#include "support/register_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

struct NoteTabsFixture : RegisterFixture {
    Workspace ws;
    CommandRegistry commands{ws};
    QWidget window;
    QTabWidget* tabWidget = new QTabWidget(&window);
    QPushButton* runMacro = new QPushButton(QStringLiteral("&Run Macro"), &window);
    QPushButton* runMacroPart = new QPushButton(QStringLiteral("Run Macro Part"), &window);
    TDlgMenu* pickList = new TDlgMenu(&window);
    TPasteMacroForm* pasteForm = new TPasteMacroForm(&window);
    std::unique_ptr<NoteTabs> tabs;
    std::unique_ptr<MacroCommands> macros;
    // What the tabs asked of the frame.
    QString hint;
    QList<bool> pickPanelRequests;

    NoteTabsFixture()
    {
        ws.setCurrentUser(QString());
        QObject::connect(&ws, &Workspace::hintRequested, &window,
                         [this](const QString& text) { hint = text; });
        QObject::connect(&ws, &Workspace::pickPanelRequested, &window,
                         [this](bool shown) { pickPanelRequests << shown; });
        for (const InsertEntry& e : builtInInsertEntries())
            commands.add(e.command, e.caption);
        tabs = std::make_unique<NoteTabs>(ws, dm, *tabWidget);
        macros = std::make_unique<MacroCommands>(
            ws, dm, *tabs, commands, MacroCommands::Widgets{pickList, pasteForm, runMacro, runMacroPart});
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tabWidget);
        layout->addWidget(runMacro);
        layout->addWidget(runMacroPart);
        window.resize(600, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
    ~NoteTabsFixture()
    {
        // The controllers go before the widgets they watch.
        macros.reset();
        tabs.reset();
    }
    // Ann's tab, then Bob's, which is active.
    std::pair<int, int> openTabsOfTwoPatients()
    {
        const int ann = addPatient(QStringLiteral("Smith"), QStringLiteral("Ann"));
        const int bob = addPatient(QStringLiteral("Jones"), QStringLiteral("Bob"), QStringLiteral("M"));
        selectPatient(ann);
        tabs->FileNewCmdExecute();
        selectPatient(bob);
        tabs->FileNewCmdExecute();
        return {ann, bob};
    }
};
