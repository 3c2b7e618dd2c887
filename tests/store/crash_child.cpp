// Posts patients into the register of the folder it is given, in a loop, until it is killed:
// a new patient, then another, then a change to a patient picked at random. After each
// post() returns it prints the patient's ID and the post's number ("<ID> <n>"); the post
// wrote "r<n>" into the patient's reminders. Numbers start at FIRST, so that the posts of
// one child outnumber those of the children before it.

#include "platform/program_dir.h"
#include "store/data_module.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: store_crash_child FOLDER SEED FIRST\n");
        return 2;
    }
    ProgramDir::set(QString::fromLocal8Bit(argv[1]));
    QRandomGenerator rng(quint32(QByteArray(argv[2]).toUInt()));
    TDataModule1 dm;
    dm.startUp();
    Table& p = dm.kbmTablePatient();
    for (int n = QByteArray(argv[3]).toInt();; ++n) {
        if (n % 3 == 0 && p.rowCount() > 0) {
            p.moveTo(int(rng.bounded(p.rowCount())));
            p.edit();
        } else {
            p.insert();
            p.setValue("LastName", QStringLiteral("Crash"));
            p.setValue("FirstName", QStringLiteral("N%1").arg(n));
            p.setValue("DateOfBirth", double(20000 + n % 5000));
            p.setValue("Sex", QStringLiteral("Male"));
        }
        p.setValue("Reminders", QStringLiteral("r%1").arg(n));
        if (!p.post())
            return 3;
        std::printf("%d %d\n", p.value("ID").toInt(), n);
        std::fflush(stdout);
        QCoreApplication::processEvents(); // a failed background write would show here
    }
}
