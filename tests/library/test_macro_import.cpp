// Macro import: presentations of another macro file, one or all, into the user's macro file,
// with the categories they need.

#include "library/macro_import.h"
#include "platform/errors.h"
#include "support/macro_files.h"
#include "support/register_fixture.h"
#include "support/test_case.h"

#include <QFile>
#include <QtTest>

namespace
{
// The lower-case "acne" tests that the source is sorted without regard to case.
const QList<PresentationRow> kColleague = {
    {"Wart", "Skin", "Cryotherapy to {List one,two} warts."},
    {"Gout", "Joints", "Acute gout of the {List left,right} great toe."},
    {"acne", "Skin", "Comedones."},
};

QStringList column(const Table& t, const QString& field)
{
    QStringList out;
    for (int i = 0; i < t.rowCount(); ++i)
        out << t.valueAt(i, t.fieldIndex(field)).toString();
    return out;
}

struct ImportFixture : RegisterFixture {
    MacroImport import{dm};
    QString source = dir.file("Colleague.dxm");

    // Skin exists and Joints does not, so Gout's import has to add a category. Acute is made
    // current to test that imports leave the filter category alone.
    ImportFixture()
    {
        writeMacroFile(source, kColleague);
        Table& cat = dm.kbmTableCategory();
        for (const char* c : {"Acute", "Skin"}) {
            cat.insert();
            cat.setValue("CATEGORY", c);
            cat.post();
        }
        cat.save();
        cat.locate({"CATEGORY"}, {"Acute"}); // the diagnosis list's filter category
        addDx("Cough", "Acute", "Dry cough.");
        import.loadSource(source);
    }
    // Reads the saved Dx file instead of the open table.
    QStringList savedNames() { return column(*readMacroFile(dm.kbmTableDx().fileName()), "Dx"); }
};
} // namespace

class TestMacroImport : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void sourceListedByName()
    {
        ImportFixture f;
        // Sorted without regard to case: acne comes ahead of Gout.
        QCOMPARE(column(*f.import.source(), "Dx"), QStringList({"acne", "Gout", "Wart"}));
        // A partial text in a different case finds Gout and makes it current.
        QVERIFY(f.import.findSource("GO"));
        QCOMPARE(f.import.source()->text("Dx"), QString("Gout"));
    }

    void importOne_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("known category") << "Wart" << QStringList{};
        QTest::newRow("category not there yet") << "Gout" << QStringList{"Joints"};
    }
    void importOne()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, added);
        ImportFixture f;
        QVERIFY(f.import.findSource(name));
        QVERIFY(f.import.importSelected());
        // Cough is saved together with the imported name.
        QCOMPARE(f.savedNames(), QStringList({"Cough", name}));
        Table& dx = f.dm.kbmTableDx();
        QCOMPARE(dx.text("Dx"), name); // the imported presentation is current
        QCOMPARE(dx.text("Macro"), f.import.source()->text("Macro"));
        QCOMPARE(f.import.addedCategories(), added);
        // The category list on disk holds the new category; the filter category stays.
        const auto categories = std::make_unique<Table>("C");
        categories->setFieldDefs(TDataModule1::categoryFields());
        // Reads Category.bin from disk, to check that the new category was written and not only
        // added in memory.
        categories->loadFromFile(f.dir.file("Category.bin"), FileForm::Plain);
        QCOMPARE(column(*categories, "CATEGORY").contains("Joints"), !added.isEmpty());
        QCOMPARE(f.dm.kbmTableCategory().text("CATEGORY"), QString("Acute"));
    }

    void importAll()
    {
        ImportFixture f;
        QCOMPARE(f.import.importAll(), 3);
        QCOMPARE(f.savedNames(), QStringList({"acne", "Cough", "Gout", "Wart"}));
        QCOMPARE(f.import.addedCategories(), QStringList{"Joints"});
        // Twice gives two presentations of each name: names are not unique.
        f.import.importAll();
        QCOMPARE(f.savedNames().count("Gout"), 2);
        QCOMPARE(f.import.addedCategories(), QStringList{"Joints"});
    }

    void importAllOfOneCategory()
    {
        ImportFixture f;
        f.import.setSourceFilter(true, "Skin");
        QCOMPARE(column(*f.import.source(), "Dx"), QStringList({"acne", "Wart"}));
        QCOMPARE(f.import.importAll(), 2);
        QCOMPARE(f.savedNames(), QStringList({"acne", "Cough", "Wart"}));
        // The category filter matches exact case only, so "skin" leaves the source empty.
        // Importing all from it adds nothing.
        f.import.setSourceFilter(true, "skin"); // exact case only
        QVERIFY(f.import.source()->isEmpty());
        QCOMPARE(f.import.importAll(), 0);
        // With the filter off, all three rows come back, whatever the category text.
        f.import.setSourceFilter(false, "skin");
        QCOMPARE(f.import.source()->rowCount(), 3);
    }

    void sourceEditsAreImportedNotSaved()
    {
        ImportFixture f;
        // The current source row is acne, first by name, whose macro is "Comedones.".
        Table& src = *f.import.source();
        src.edit();
        src.setValue("Macro", "Changed here.");
        QVERIFY(f.import.importSelected());
        QCOMPARE(f.dm.kbmTableDx().text("Macro"), QString("Changed here."));
        // The edit reaches the import, but the source file still holds the old text.
        QCOMPARE(column(*readMacroFile(f.source), "Macro").first(), QString("Comedones."));
    }

    void unreadableSources_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a table") << QByteArray("hello");
        QTest::newRow("empty") << QByteArray();
    }
    void unreadableSources()
    {
        QFETCH(QByteArray, bytes);
        ImportFixture f;
        QFile file(f.dir.file("Broken.dxm"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY_THROWS_EXCEPTION(MedrovaError, f.import.loadSource(file.fileName()));
        // A failed load leaves the source loaded before, all three rows, in place.
        QCOMPARE(f.import.source()->rowCount(), 3); // the source loaded before stays
        // A table of another kind is not a macro file either.
        Table other("Other");
        // A valid table with no macro fields is rejected as well.
        other.setFieldDefs({FieldDef::make("Name", FieldType::String, 20)});
        other.createTable();
        other.saveToFile(f.dir.file("Other.dxm"), FileForm::Plain);
        QVERIFY_THROWS_EXCEPTION(MedrovaError, f.import.loadSource(f.dir.file("Other.dxm")));
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestMacroImport)
#include "test_macro_import.moc"
