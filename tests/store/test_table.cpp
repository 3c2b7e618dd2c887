/*
 * Exercises Table as a cursor-based record set. It covers ordering by named indexes and by sorts,
 * editing and cancelling, field size limits, required and unique checks, and before- and
 * after-hooks that abort. It also covers filters, memo compression, saving to and loading from
 * files, replaying change logs and the TableModel view. Most tests start from people(), whose rows
 * fill() adds with N set to 1, 2, 3 and so on in insert order, so the expected orders below can be
 * worked out by hand.
 */
#include "support/test_case.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "store/table.h"
#include "store/table_file.h"
#include "store/table_model.h"
#include "support/fail_device.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QtTest>

namespace {
// Each name is posted as its own row with N = position + 1, for example {"a","b","c","d"} gets N 1
// to 4.
void fill(Table& t, const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(t.insert());
        t.setValue("Name", names[i]);
        t.setValue("N", i + 1);
        QVERIFY(t.post());
    }
}
// Name holds 10 characters, N is a required integer and Memo is a memo. ByN's last argument makes
// it unique, which requiredUniqueAndAbort relies on. ByName is active on return.
std::unique_ptr<Table> people()
{
    auto t = std::make_unique<Table>("people");
    auto n = FieldDef::make("N", FieldType::Integer);
    n.required = true;
    t->setFieldDefs({FieldDef::make("Name", FieldType::String, 10), n, FieldDef::make("Memo", FieldType::Memo)});
    t->setIndexDefs({IndexDef::make("ByName", "Name", true), IndexDef::make("ByN", "N", false, true)});
    t->createTable();
    t->setActiveIndex("ByName");
    return t;
}
// Reads column 0 (Name) of each visible row, in the current browse order and after any filter.
QStringList names(Table& t)
{
    QStringList out;
    for (int i = 0; i < t.rowCount(); ++i)
        out << t.valueAt(i, 0).toString();
    return out;
}
} // namespace

class TestTable : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    void orderEditAndDelete()
    {
        auto t = people();
        fill(*t, {"delta", "Alpha", "charlie", "Bravo"});
        // ByName orders without regard to case.
        QCOMPARE(names(*t), QStringList({"Alpha", "Bravo", "charlie", "delta"}));
        QCOMPARE(t->text("Name"), QString("Bravo")); // the cursor follows the posted row
        // "CHAR" finds "charlie" at position 2; with the first option turned off, the upper-case
        // key no longer matches.
        QVERIFY(t->locate({"Name"}, {"CHAR"}, {true, true}));
        QCOMPARE(t->recNo(), 2);
        QVERIFY(!t->locate({"Name"}, {"CHAR"}, {false, true}));
        QVERIFY(t->edit());
        t->setValue("Name", "aardvark-long-name");
        QCOMPARE(t->text("Name"), QString("aardvark-l")); // cut to the field size
        t->cancel();
        QCOMPARE(t->text("Name"), QString("charlie"));
        QVERIFY(t->edit());
        t->setValue("Name", "aaron");
        QVERIFY(t->post());
        // The edited row moves to its new place in the order, and the cursor goes with it to
        // position 0.
        QCOMPARE(names(*t), QStringList({"aaron", "Alpha", "Bravo", "delta"}));
        QCOMPARE(t->recNo(), 0);
        t->last();
        QVERIFY(t->deleteRow());
        QCOMPARE(names(*t), QStringList({"aaron", "Alpha", "Bravo"}));
        // Deleting the last row leaves the cursor on the row that is now last.
        QCOMPARE(t->text("Name"), QString("Bravo"));
        t->setActiveIndex("ByN");
        // Ordered by N: Alpha 2, aaron 3 (formerly charlie), Bravo 4; delta with N 1 is gone.
        QCOMPARE(names(*t), QStringList({"Alpha", "aaron", "Bravo"}));
        t->sortOn("Name", false);
        // With false, the sort takes case into account, so the capitalised names come before
        // "aaron".
        QCOMPARE(names(*t), QStringList({"Alpha", "Bravo", "aaron"}));
        QVERIFY_THROWS_EXCEPTION(MedrovaError, t->setValue("Name", "x")); // not editing
    }

    // A reload from a file with other definitions finds the order's fields again by name; it
    // never sorts by positions that belonged to the old fields.
    void reloadFindsOrderFieldsByName_data()
    {
        // For example "sort:Memo;N" sorts on two fields, separated by a semicolon.
        QTest::addColumn<QString>("before"); // active index, or "sort:" and fields
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("fileIndexes"); // the file declares ByName on Name, else none
        QTest::addColumn<QStringList>("sorted");
        QTest::addColumn<QString>("after");
        const QStringList rows = {"b", "a", "b", "c"};
        // The file has no N, so ByN is dropped and the rows stay in file order.
        QTest::newRow("index field gone") << "ByN" << QStringList{"Name"} << false << rows << "";
        QTest::newRow("fields moved") << "ByName" << QStringList{"N", "Memo", "Name"} << true
                                      << QStringList{"a", "b", "b", "c"} << "ByName";
        // ByN was active and the file declares only ByName, so no index is active afterwards, even
        // though the file has one.
        QTest::newRow("index not in the file") << "ByN" << QStringList{"Name", "N"} << true << rows << "";
        QTest::newRow("sort kept by name")
            << "sort:Name" << QStringList{"Memo", "Name"} << false << QStringList{"a", "b", "b", "c"} << "";
        QTest::newRow("sort field gone") << "sort:Memo;N" << QStringList{"Name"} << false << rows << "";
    }
    void reloadFindsOrderFieldsByName()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, fields);
        QFETCH(bool, fileIndexes);
        QFETCH(QStringList, sorted);
        QFETCH(QString, after);
        auto t = people();
        if (before.startsWith("sort:"))
            t->sortOn(before.mid(5), true);
        else
            t->setActiveIndex(before);
        std::vector<FieldDef> defs;
        for (const QString& f : fields)
            defs.push_back(FieldDef::make(f, f == "N" ? FieldType::Integer : FieldType::String, 10));
        std::vector<Row> rows;
        for (const char* name : {"b", "a", "b", "c"}) {
            Row r;
            for (const QString& f : fields)
                r.values.push_back(f == "Name" ? QVariant(QString(name))
                                   : f == "N"  ? QVariant(7)
                                               : QVariant("m"));
            rows.push_back(r);
        }
        // The pointers point into rows, which must not grow or be reallocated before write has
        // run.
        std::vector<const Row*> ptrs;
        for (const Row& r : rows)
            ptrs.push_back(&r);
        const std::vector<IndexDef> indexes = {IndexDef::make("ByName", "Name", true)};
        t->loadPlainStream(TableFile::write(defs, fileIndexes ? indexes : std::vector<IndexDef>{}, ptrs));
        QStringList got;
        for (int i = 0; i < t->rowCount(); ++i)
            got << t->valueAt(i, t->fieldIndex("Name")).toString();
        QCOMPARE(got, sorted);
        QCOMPARE(t->activeIndex(), after);
    }

    void datesAreStoredAsDayCounts()
    {
        Table t("dates");
        t.setFieldDefs({FieldDef::make("Born", FieldType::Date), FieldDef::make("Seen", FieldType::DateTime)});
        t.createTable();
        QVERIFY(t.insert());
        t.setValue("Born", QDate(1961, 7, 15));
        t.setValue("Seen", QDateTime(QDate(2026, 12, 10), QTime(18, 0)));
        QVERIFY(t.post());
        QCOMPARE(t.value("Born").toDouble(), Dates::toDayCount(QDate(1961, 7, 15)));
        // The time of day is a fraction of a day: 18:00 adds 18 / 24 = 0.75.
        QCOMPARE(t.value("Seen").toDouble(), Dates::toDayCount(QDate(2026, 12, 10)) + 0.75);
    }

    void requiredUniqueAndAbort()
    {
        auto t = people();
        fill(*t, {"a", "b"});
        QVERIFY(t->insert());
        t->setValue("Name", "c");
        QVERIFY_THROWS_EXCEPTION(MedrovaError, t->post()); // N required
        t->setValue("N", 1);
        // N = 1 is already held by "a", which fill posted first.
        QVERIFY_THROWS_EXCEPTION(MedrovaError, t->post()); // ByN unique
        t->setValue("N", 3);
        int afterPosts = 0;
        t->beforePost = [](Table& tb) {
            if (tb.text("Name") == "c")
                throw AbortOperation();
        };
        t->afterPost = [&afterPosts](Table&) { ++afterPosts; };
        // Throwing AbortOperation in beforePost makes post return false without raising; the row
        // stays in Insert state and afterPost is not called.
        QVERIFY(!t->post());
        QCOMPARE(t->state(), TableState::Insert);
        t->setValue("Name", "d");
        QVERIFY(t->post());
        // Only the successful post of "d" reached afterPost.
        QCOMPARE(afterPosts, 1);
        t->beforeDelete = [](Table&) { throw AbortOperation(); };
        QVERIFY(!t->deleteRow());
        // The delete was aborted, so a, b and d remain.
        QCOMPARE(t->rowCount(), 3);
    }

    void filterAndMemoCompression()
    {
        auto t = people();
        fill(*t, {"a", "b", "c", "d"});
        // Field 1 is N; fill gave b and d the even values 2 and 4.
        t->onFilterRecord = [](const Table& tb, const Row& r) { return tb.rowValue(r, 1).toInt() % 2 == 0; };
        t->setFiltered(true);
        QCOMPARE(names(*t), QStringList({"b", "d"}));
        t->first();
        t->edit();
        t->setValue("Memo", QString(500, 'x'));
        t->post();
        // Compression is switched on after the memo was posted, yet the text still reads back
        // unchanged.
        t->setMemoCompression(true);
        QCOMPARE(t->text("Memo"), QString(500, 'x'));
        t->setFiltered(false);
        QCOMPARE(t->rowCount(), 4);
        const TableData d = TableFile::read(t->plainStream());
        // Row 1 of the file is "b", the row whose memo was set, and values[2] is its Memo field.
        QCOMPARE(d.rows[1].values[2].toString(), QString(500, 'x')); // files carry the text
    }

    void saveOnCloseKeepsBak()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("People.bin");
        {
            auto t = people();
            fill(*t, {"old"});
            // The table is destroyed at the end of this scope, so the file holds only the row
            // "old".
            t->saveToFile(file, FileForm::Plain);
        }
        auto t = people();
        t->close();
        t->setFileName(file);
        // Persistent with KeepBak: closing writes the file, as the two rows read back below show,
        // and the previous file is kept as People.bak.
        t->setPersistent(true);
        t->setBackupRule(BackupRule::KeepBak);
        t->open();
        QCOMPARE(names(*t), QStringList({"old"}));
        t->insert();
        t->setValue("Name", "new");
        t->setValue("N", 2);
        t->post();
        t->close();
        QVERIFY(!t->isActive());
        Table back("b");
        back.loadFromFile(file, FileForm::Plain);
        QCOMPARE(back.totalRowCount(), 2);
        back.loadFromFile(dir.filePath("People.bak"), FileForm::Plain);
        QCOMPARE(back.totalRowCount(), 1);
        // No People.$$$ file is left beside the data file after the save.
        QVERIFY(!QFile::exists(dir.filePath("People.$$$")));
    }

    void failedSaveKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("sub/People.bin");
        QDir().mkpath(dir.filePath("sub"));
        auto t = people();
        fill(*t, {"a"});
        t->saveToFile(file, FileForm::Compressed);
        // Reads the file's bytes before the failing save, to compare after it.
        const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        t->insert();
        t->setValue("Name", "b");
        t->setValue("N", 2);
        t->post();
        bool raised = false;
        {
            FailingSaves failing(16); // the disk fills up part-way through the new file
            try {
                t->saveToFile(file, FileForm::Compressed);
            } catch (const MedrovaError& e) {
                // Only a MedrovaError whose text starts with "Cannot create file" counts.
                raised = e.text().startsWith("Cannot create file");
            }
        }
        QVERIFY(raised);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A file whose fields stand in another order than the table's: the browse order follows
    // the index's field by name.
    void orderFollowsTheFileFields()
    {
        auto t = people();
        fill(*t, {"b", "a"});
        Table other("other");
        other.setFieldDefs({FieldDef::make("Memo", FieldType::Memo), FieldDef::make("N", FieldType::Integer),
                            FieldDef::make("Name", FieldType::String, 10)});
        other.setIndexDefs({IndexDef::make("ByName", "Name", true)});
        other.createTable();
        for (const char* name : {"zulu", "alpha", "mike"}) {
            other.insert();
            other.setValue("Name", name);
            other.setValue("Memo", QString("memo of ") + name);
            other.post();
        }
        // The table takes on the file's fields, so Name is now column 2 and ByName is active
        // again.
        t->loadPlainStream(other.plainStream());
        QCOMPARE(t->activeIndex(), QString("ByName"));
        QCOMPARE(t->valueAt(0, 2).toString(), QString("alpha"));
        t->insert();
        t->setValue("Name", "kilo");
        // N is not required in the loaded definitions, so "kilo" posts without it and takes its
        // place in name order.
        t->post();
        QStringList order;
        for (int i = 0; i < t->rowCount(); ++i)
            order << t->valueAt(i, 2).toString();
        QCOMPARE(order, QStringList({"alpha", "kilo", "mike", "zulu"}));
    }

    // The change log carries posts and deletes as row bytes; applied to the table as it was,
    // they give the table as it is.
    void changeLogReplays()
    {
        auto t = people();
        t->setMemoCompression(true);
        // Rows a, b and c get N 1 to 3; a second "b" follows with N 9.
        fill(*t, {"a", "b", "c"});
        t->insert();
        t->setValue("Name", "b");
        t->setValue("N", 9);
        t->post();
        auto before = people();
        before->setMemoCompression(true);
        // before is a copy of t as it stands before logging starts.
        before->loadPlainStream(t->plainStream());
        t->setChangeLog(true);
        QVERIFY(t->locate({"Name"}, {"b"}));
        t->edit();
        t->setValue("Memo", QString(300, 'm')); // held compressed
        t->post();
        QVERIFY(t->locate({"Name"}, {"c"}));
        t->deleteRow();
        t->insert();
        t->setValue("Name", "d");
        t->setValue("N", 10);
        t->post();
        const auto changes = t->takeChanges();
        // One edit, one delete and one insert give three changes; taking them clears the log.
        QCOMPARE(int(changes.size()), 3);
        QVERIFY(!t->hasChanges());
        // Replaying the changes onto the copy gives 0, and the copy then matches t.
        QCOMPARE(before->applyChanges(changes), 0);
        // Rows of equal names may stand in either order: compare in the order of N.
        before->setActiveIndex("ByN");
        t->setActiveIndex("ByN");
        QCOMPARE(before->plainStream(), t->plainStream());
        QCOMPARE(TableFile::read(t->plainStream()).rows.size(), size_t(4));
        // A change whose row is not there still keeps what was posted.
        QCOMPARE(before->applyChanges({{QByteArray("\x01\x02\x00\x00", 4), changes[0].after}}), 1);
        // The copy held a, b, b and d; the posted row of the unmatched change is added as a fifth
        // row, and the call returns 1.
        QCOMPARE(before->totalRowCount(), 5);
    }

    void modelFollowsTable()
    {
        auto t = people();
        fill(*t, {"b", "a"});
        // The model shows only Name and N, in that order.
        TableModel model(t.get(), {"Name", "N"});
        QSignalSpy current(&model, &TableModel::currentRowChanged);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("a"));
        t->last();
        QCOMPARE(model.currentRow(), 1);
        // Moving the table's cursor must emit currentRowChanged.
        QVERIFY(!current.isEmpty());
        t->first();
        t->insert();
        // The row being inserted counts as a model row before it is posted; after first() it
        // stands at row 0, where setData writes to it.
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(model.setData(model.index(0, 0), "c"));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("c"));
        QVERIFY(model.setData(model.index(0, 1), 9));
        t->post();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(2, 0)).toString(), QString("c"));
        // After posting, "c" sorts after a and b, to row 2, and the model's current row follows it
        // there.
        QCOMPARE(model.currentRow(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("N"));
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestTable)
#include "test_table.moc"
