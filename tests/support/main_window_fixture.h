#pragma once
// The running program for window tests: the register fixture and a main window attached to
// it and shown. Header-only, so that only the window tests need the window library.

#include "app/main_window.h"
#include "backup/backup_plan.h"
#include "platform/clock.h"
#include "support/register_fixture.h"
#include "users/user_list.h"

#include <QApplication>
#include <QTest>
#include <memory>

struct MainWindowFixture : RegisterFixture {
    std::unique_ptr<TMainForm> form;

    MainWindowFixture()
    {
        static int n = 0;
        form = std::make_unique<TMainForm>(
            nullptr, QStringLiteral("MedrovaFixture%1-%2").arg(QCoreApplication::applicationPid()).arg(++n));
        // One user, selected: the first-use setup is for the tests of the users.
        seedUser(QStringLiteral("Dr. Test"));
        form->SetupProgram(dm);
        form->attachDataModule(dm);
        form->createLongLivedWindows();
        form->show();
        QApplication::setActiveWindow(form.get());
        QCoreApplication::processEvents();
    }
    ~MainWindowFixture() { form.reset(); }

    // Makes `name` the one user of the installation and the last one selected.
    static void seedUser(const QString& name)
    {
        Users::save({name});
        Users::storeCurrent(0, name);
        // Backed up today: closing the window does not ask for a backup unless a test wants it.
        BackupPlan::recordBackup(name, Clock::current().today());
    }
};
