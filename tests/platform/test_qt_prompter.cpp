// The program's message boxes open over the window the user is working in.

#include "platform/qt_prompter.h"
#include "support/modal_steps.h"
#include "support/test_case.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QScopeGuard>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

class TestQtPrompter : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // Just after a dialog over a window that stays on top has closed, no window is active yet;
    // a message then must still belong to that window, not open unowned underneath it.
    void messageWithNoActiveWindowBelongsToTheModalWindow()
    {
        QDialog owner(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        QtPrompter prompter;
        QWidget* boxParent = nullptr;
        whenModal([&] { owner.exec(); },
                  [&](QDialog* d) {
                      QCOMPARE(d, &owner);
                      QApplication::setActiveWindow(nullptr);
                      onModal<QMessageBox>([&](QMessageBox* box) {
                          boxParent = box->parentWidget();
                          box->button(QMessageBox::Ok)->click();
                      });
                      prompter.information(QStringLiteral("The spelling check is complete."));
                      owner.accept();
                  });
        QCOMPARE(boxParent, &owner);
    }

    // The note dialogs: a preview of the selected file, a default extension that follows the
    // chosen type, the chosen type reported back, and no overwrite question of the dialog's own.
    void saveDialogPreviewsAndFollowsTheType()
    {
        QTemporaryDir dir;
        QFile note(dir.filePath("a.RTE"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("preview me");
        note.close();
        QString chosenFilter;
        FileDialogRequest r;
        r.folder = dir.path();
        r.fileName = "new";
        r.filter = "Rich Text Encrypt (*.RTE);;Rich Text Format (*.RTF);;All files (*.*)";
        r.selectedFilter = "Rich Text Encrypt (*.RTE)";
        r.filterSuffixes = {"RTE", "RTF", ""};
        r.confirmOverwrite = false;
        r.chosenFilter = &chosenFilter;
        r.preview = [](const QString& path, QTextDocument* doc) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            doc->setPlainText("shown: " + QString::fromLatin1(f.readAll()));
        };
        QtPrompter prompter;
        std::optional<QString> result;
        whenModal<QFileDialog>([&] { result = prompter.saveFileName(r); },
                               [&](QFileDialog* d) {
                                   // A failed check must not leave the dialog open.
                                   auto close = qScopeGuard([d] { d->reject(); });
                                   QVERIFY(d->testOption(QFileDialog::DontConfirmOverwrite));
                                   QCOMPARE(d->defaultSuffix(), QString("RTE"));
                                   auto* pane = d->findChild<QTextEdit*>("Preview");
                                   QVERIFY(pane);
                                   Q_EMIT d->currentChanged(dir.filePath("a.RTE"));
                                   QCOMPARE(pane->toPlainText(), QString("shown: preview me"));
                                   // The user picks the second type.
                                   d->selectNameFilter("Rich Text Format (*.RTF)");
                                   Q_EMIT d->filterSelected("Rich Text Format (*.RTF)");
                                   QCOMPARE(d->defaultSuffix(), QString("RTF"));
                                   d->selectFile(dir.filePath("visit"));
                                   close.dismiss();
                                   QMetaObject::invokeMethod(d, "accept");
                               });
        QCOMPARE(result.value_or(QString()), dir.filePath("visit.RTF"));
        QCOMPARE(chosenFilter, QString("Rich Text Format (*.RTF)"));
    }

    // A wildcard as the proposed name of an open dialog lists only the files it matches, until
    // the user picks a type.
    void openDialogPatternListsOnlyMatchingNotes()
    {
        QTemporaryDir dir;
        for (const char* name : {"Doe, Mary  DOB 01-02-50  Visit Date 12-01-26.RTE", "Smith, Ann.RTE"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        FileDialogRequest r;
        r.folder = dir.path();
        r.fileName = "Doe, Mary  DOB 01-02-50*.RT*";
        r.filter = "Rich Text Encrypted (*.rte);;Rich Text Format (*.rtf)";
        QtPrompter prompter;
        whenModal<QFileDialog>([&] { prompter.openFileName(r); },
                               [&](QFileDialog* d) {
                                   auto close = qScopeGuard([d] { d->reject(); });
                                   auto* proxy = d->proxyModel();
                                   QVERIFY(proxy);
                                   auto listed = [&] {
                                       QStringList names;
                                       const QModelIndex root = d->findChild<QAbstractItemView*>("treeView")->rootIndex();
                                       for (int i = 0; i < proxy->rowCount(root); ++i)
                                           names << proxy->index(i, 0, root).data().toString();
                                       return names;
                                   };
                                   QTRY_COMPARE(listed(), QStringList({"Doe, Mary  DOB 01-02-50  Visit Date 12-01-26.RTE"}));
                                   Q_EMIT d->filterSelected("Rich Text Format (*.rtf)");
                                   d->selectNameFilter("Rich Text Encrypted (*.rte)");
                                   QTRY_COMPARE(listed().size(), 2);
                               });
    }
};

MEDROVA_TEST_MAIN(TestQtPrompter)
#include "test_qt_prompter.moc"
