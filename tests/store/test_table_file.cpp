/*
 * Tests the table file stream: the exact bytes a Table writes, how TableFile::read decodes
 * hand-built streams of older and current versions, the ten-byte ExtendedFloat coding, saving and
 * loading in plain and compressed form, and the error text each malformed stream gives. The
 * helpers in the anonymous namespace build stream pieces so a test can splice them with raw tag
 * bytes: str a short text item, ext a float item, fieldDef a whole field definition, header the
 * fixed stream start. readError turns a thrown MedrovaError into its text, so the data-driven
 * error cases compare plain strings.
 */
#include "support/test_case.h"
#include "platform/errors.h"
#include "store/extended_float.h"
#include "store/lzh_container.h"
#include "store/table.h"
#include "store/table_file.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

// Sizes the array from the literal minus its terminator, so embedded zero bytes are kept;
// QByteArray(const char*) alone would stop at the first zero.
#define B(s) QByteArray(s, sizeof(s) - 1)

namespace {
// A short text item: tag 6, one length byte, then the bytes, e.g. str("Data") gives 6, 4, "Data".
// The length is cast to char, so only texts up to 255 bytes fit.
QByteArray str(const QByteArray& s) { return char(6) + QByteArray(1, char(s.size())) + s; }
// A float item: tag 5 followed by the ten bytes ExtendedFloat::encode writes for v.
QByteArray ext(double v)
{
    unsigned char b[10];
    ExtendedFloat::encode(v, b);
    return char(5) + QByteArray(reinterpret_cast<const char*>(b), 10);
}
// A one-field definition of version 251.
QByteArray fieldDef(const QByteArray& name, const QByteArray& type, int size = 0)
{
    // Name and type texts, the size as a tag-2 small integer, then the name again, an empty text
    // and the size again, two 8 bytes and the texts "Data" and empty. The "cut short" error case
    // takes nine bytes of this to end a stream inside a definition.
    return str(name) + str(type) + "\x02" + char(size) + str(name) + str("") + "\x02" + char(size) +
           "\x08\x08" + str("Data") + str("");
}
// The stream start every hand-built stream here uses: the signature, then the version bytes that
// the fieldDef layout belongs to.
const QByteArray header = QByteArray("TPF0\x03\xFB\x00", 7);

// Returns "(no error)" when the bytes parse, so a case that wrongly succeeds still fails the
// comparison with a readable value.
QString readError(const QByteArray& bytes)
{
    try {
        TableFile::read(bytes);
    } catch (const MedrovaError& e) {
        return e.text();
    }
    return QStringLiteral("(no error)");
}
} // namespace

class TestTableFile : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    // Pins the whole plain stream of a one-field, one-index table holding one row, so any change
    // of layout or order in field, index or row lists fails here.
    void workedExample()
    {
        Table t("kbmTableCategory");
        t.setFieldDefs({FieldDef::make("CATEGORY", FieldType::String, 40)});
        t.setIndexDefs({IndexDef::make("Cat_Index", "CATEGORY")});
        t.createTable();
        t.setActiveIndex("Cat_Index");
        QVERIFY(t.insert());
        t.setValue("CATEGORY", "Heart");
        QVERIFY(t.post());
        const QByteArray expected = QByteArray::fromHex(
            "54504630" "03fb00" "01"
            "0608" "43415445474f5259" "0606" "537472696e67" "0228" "0608" "43415445474f5259" "0600"
            "0228" "08" "08" "0604" "44617461" "0600" "00"
            "01" "0609" "4361745f496e646578" "0608" "43415445474f5259" "0609" "4361745f496e646578"
            "08080808" "00"
            "01" "01020008" "0605" "4865617274" "00" "00");
        // Compared as spaced hex so a failure shows where the two streams part.
        QCOMPARE(t.plainStream().toHex(' '), expected.toHex(' '));
    }

    // An empty table's stream ends with the bytes checked next; then texts are written in the
    // smallest form that holds them, and all of them read back.
    void emptyTableAndTextTags()
    {
        Table t("t");
        t.setFieldDefs({FieldDef::make("S", FieldType::Memo)});
        t.createTable();
        QVERIFY(t.plainStream().endsWith(QByteArray("\x00\x01\x00", 3)));
        for (const QString& s : {QString(255, 'a'), QString(256, 'b'), QString::fromUtf8("Ren\xc3\xa9"),
                                 QString::fromUtf8("\xe2\x82\xac and \xe4\xb8\xad")}) {
            QVERIFY(t.insert());
            t.setValue("S", s);
            QVERIFY(t.post());
        }
        const QByteArray bytes = t.plainStream();
        // 255 bytes is the most a tag-6 text holds, its length fitting in one byte; 0x08 before it
        // is the not-null flag.
        QVERIFY(bytes.contains(QByteArray("\x08\x06\xFF") + QByteArray(255, 'a')));
        // At 256 bytes the writer moves to tag 12 with a four-byte length, here 00 01 00 00 for
        // 256.
        QVERIFY(bytes.contains(QByteArray("\x08\x0C\x00\x01\x00\x00", 6) + QByteArray(256, 'b')));
        // Non-ASCII text goes as tag 20 (0x14) with its UTF-8 byte length, 5 for the four
        // characters of "René".
        QVERIFY(bytes.contains(QByteArray("\x08\x14\x05\x00\x00\x00Ren\xc3\xa9", 11)));
        const TableData back = TableFile::read(bytes);
        QCOMPARE(back.rows.size(), size_t(4));
        QCOMPARE(back.rows[2].values[0].toString(), QString::fromUtf8("Ren\xc3\xa9"));
        // The last text has a character outside any single-byte code page, so this checks the
        // UTF-8 form keeps it.
        QCOMPARE(back.rows[3].values[0].toString(), QString::fromUtf8("\xe2\x82\xac and \xe4\xb8\xad"));
        // Code-page texts of tags 6 and 12 read as Windows-1252.
        QCOMPARE(TableFile::read(header + "\x01" + fieldDef("S", "String", 9) + B("\x00\x01\x00\x01\x01\x02\x00\x08") +
                                 str("\x80\xe9") + B("\x00\x00")).rows[0].values[0].toString(),
                 QString::fromUtf8("\xe2\x82\xac\xc3\xa9"));
    }

    // Each row pairs a double with the ten bytes it must encode to, covering sign, zero, a
    // fraction with no exact binary form, the smallest subnormal, the largest finite double and
    // infinity. fromHex skips the space in the 0.1 row.
    void extendedFloat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("1") << 1.0 << QByteArray::fromHex("0000000000000080ff3f");
        QTest::newRow("-2") << -2.0 << QByteArray::fromHex("000000000000008000c0");
        QTest::newRow("0.5") << 0.5 << QByteArray::fromHex("0000000000000080fe3f");
        QTest::newRow("0") << 0.0 << QByteArray::fromHex("00000000000000000000");
        QTest::newRow("day 36526") << 36526.0 << QByteArray::fromHex("000000000000ae8e0e40");
        QTest::newRow("0.1") << 0.1 << QByteArray::fromHex("00d0cccccccccccc fb3f");
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min()
                                            << QByteArray::fromHex("0000000000000080cd3b");
        QTest::newRow("max") << std::numeric_limits<double>::max() << QByteArray::fromHex("00f8fffffffffffffe43");
        QTest::newRow("inf") << HUGE_VAL << QByteArray::fromHex("0000000000000080ff7f");
    }
    // Checks both directions: encode must give the listed bytes and decode must give back the same
    // double.
    void extendedFloat()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, bytes);
        unsigned char b[10];
        ExtendedFloat::encode(value, b);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(b), 10).toHex(), bytes.toHex());
        QCOMPARE(ExtendedFloat::decode(b), value);
    }

    // encodeInteger takes the qint64 itself instead of a double. Decode is compared with
    // double(v), which for the qint64 extremes is already rounded, so the byte check on max is
    // what pins the integer encoding itself.
    void extendedInteger()
    {
        unsigned char b[10];
        for (qint64 v : {qint64(1), qint64(-1), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
            ExtendedFloat::encodeInteger(v, b);
            QCOMPARE(ExtendedFloat::decode(b), double(v));
        }
        ExtendedFloat::encodeInteger(std::numeric_limits<qint64>::max(), b);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(b), 10).toHex(), QByteArray("feffffffffffffff3d40"));
    }

    // Builds one field of every storable type among FieldType values 1 to 37, fills three rows,
    // saves plain and compressed, and checks each reload keeps definitions, index flags, row count
    // and the exact plain bytes.
    void everyTypeRoundTripsInBothForms()
    {
        QTemporaryDir dir;
        std::vector<FieldDef> fields;
        for (int t = 1; t <= 37; ++t) {
            const auto type = FieldType(t);
            if (FieldTypes::isStorable(type))
                fields.push_back(FieldDef::make(FieldTypes::name(type) + "F", type, type == FieldType::String ? 20 : 0));
        }
        // The last field is required so the third row, which skips every other field, still
        // carries one value.
        fields.back().required = true;
        fields.front().editMask = "!99/99/0000;1;_";
        Table t("all");
        t.setFieldDefs(fields);
        t.setIndexDefs({IndexDef::make("I1", "IntegerF", false, true), IndexDef::make("I2", "StringF;DateF", true)});
        t.createTable();
        t.setActiveIndex("I2");
        for (int r = 0; r < 3; ++r) {
            QVERIFY(t.insert());
            for (int i = 0; i < t.fieldCount(); ++i) {
                const FieldDef& f = t.fieldDefs()[size_t(i)];
                // Row 2 sets only required fields, so it tests a row of nulls beside one value.
                if (r == 2 && !f.required)
                    continue; // a row of empty values
                switch (FieldTypes::valueKind(f.type)) {
                case ValueKind::Integer: t.setValue(i, r == 0 ? -40000 : 7 + r); break;
                case ValueKind::Boolean: t.setValue(i, r == 0); break;
                case ValueKind::Float: t.setValue(i, r == 0 ? 45123.0 : 0.3 + r); break;
                case ValueKind::LargeInt: t.setValue(i, qint64(1) << (40 + r)); break;
                case ValueKind::Text: t.setValue(i, QString("v%1 \xe9").arg(r)); break;
                }
            }
            QVERIFY(t.post());
        }
        for (FileForm form : {FileForm::Plain, FileForm::Compressed}) {
            const QString path = dir.filePath(form == FileForm::Plain ? "plain.bin" : "packed.bin");
            t.saveToFile(path, form);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // isCompressed tells the two forms apart from the file contents alone.
            QCOMPARE(LzhContainer::isCompressed(f), form == FileForm::Compressed);
            Table back("back");
            back.loadFromFile(path, form);
            QCOMPARE(back.fieldCount(), t.fieldCount());
            QCOMPARE(back.fieldDefs().front().editMask, QString("!99/99/0000;1;_"));
            QVERIFY(back.fieldDefs().back().required);
            QCOMPARE(back.indexDefs().size(), size_t(2));
            QVERIFY(back.indexDefs()[0].unique);
            QCOMPARE(back.indexDefs()[1].fields, QString("StringF;DateF"));
            QCOMPARE(back.totalRowCount(), 3);
            // Equal plain streams show the compressed save and load lost nothing.
            QCOMPARE(back.plainStream(), t.plainStream());
        }
    }

    // Row 0 holds a date stored as float 0 and a boolean under tag 2; row 1 holds 2.0 and a
    // boolean under tag 9.
    void dateZeroAndBooleans()
    {
        const QByteArray body = header + "\x01" + fieldDef("D", "Date") + fieldDef("B", "Boolean") + B("\x00\x01\x00") +
                                B("\x01\x01\x02\x00\x08") + ext(0) + B("\x08\x02\x00") + B("\x01\x02\x00\x08") +
                                ext(2.0) + "\x08\x09" + B("\x00") + B("\x00");
        const TableData d = TableFile::read(body);
        // A date of 0 reads back as null, not as day zero.
        QVERIFY(d.rows[0].values[0].isNull());
        QCOMPARE(d.rows[0].values[1], QVariant(false)); // a tag other than 9 reads false
        QCOMPARE(d.rows[1].values[0], QVariant(2.0));
        QCOMPARE(d.rows[1].values[1], QVariant(true));
    }

    // Streams of two older versions must still read, with the caller's definitions filling what
    // they lack.
    void olderVersionsAndEarlierRowVersions()
    {
        // No version (100): no index list, rows without list or null flags.
        const QByteArray v100 = QByteArray("TPF0\x01", 5) + str("N") + str("Integer") + B("\x02\x00") + str("N") + str("") +
                                "\x02\x0a\x08\x08" + B("\x00") + "\x01" + "\x02\x05" + "\x02\x06" + B("\x00");
        // The v100 stream has no index list, so the index passed in is what d.indexes holds, as
        // checked after.
        TableData d = TableFile::read(v100, {}, {IndexDef::make("own", "N")});
        QCOMPARE(d.rows.size(), size_t(2));
        QCOMPARE(d.rows[1].values[0], QVariant(6));
        QCOMPARE(d.indexes.front().name, QString("own"));
        // Version 249: row lists with status and null flags, no field kind.
        const QByteArray v249 = QByteArray("TPF0\x03\xF9\x00\x01", 8) + str("N") + str("Integer") + B("\x02\x00") + str("N") +
                                str("") + "\x02\x0a\x08\x08" + B("\x00\x01\x00") +
                                B("\x01\x01\x02\x00\x08\x02\x05") + "\x02\x01\x08\x02\x04" + B("\x00\x00");
        // The row carries one earlier version with status 1 and value 4 besides its current value
        // 5.
        d = TableFile::read(v249);
        QCOMPARE(d.rows.size(), size_t(1));
        QCOMPARE(d.rows[0].values[0], QVariant(5));
        QCOMPARE(d.rows[0].earlier.size(), size_t(1));
        QCOMPARE(d.rows[0].earlier[0].status, 1);
        QCOMPARE(d.rows[0].earlier[0].values[0], QVariant(4));
    }

    // A stream with an empty field list reads with the fields passed in, so the row's one text
    // lands in CATEGORY.
    void emptyFieldListUsesOwnFields()
    {
        const QByteArray bytes = header + B("\x01\x00\x01\x00\x01") + B("\x01\x02\x00\x08") + str("Heart") + B("\x00\x00");
        const TableData d = TableFile::read(bytes, {FieldDef::make("CATEGORY", FieldType::String, 40)});
        QCOMPARE(d.fields.front().name, QString("CATEGORY"));
        QCOMPARE(d.rows[0].values[0], QVariant(QString("Heart")));
    }

    // Each case pairs a malformed stream with the exact message read must throw.
    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty file") << QByteArray() << "Stream read error";
        QTest::newRow("bad signature") << QByteArray("TPF1\x03\xFB\x00", 7) << "Invalid stream format";
        // The stream stops inside the field definition, which gives a read error, not a format
        // error.
        QTest::newRow("cut short") << header + "\x01" + fieldDef("A", "String", 4).left(9) << "Stream read error";
        // A tag-12 length far beyond the remaining bytes, and one that is negative when read as
        // signed, both give a read error.
        QTest::newRow("text length past end") << header + "\x01\x0c\xff\xff\xff\x7f" << "Stream read error";
        QTest::newRow("negative length") << header + "\x01\x0c\xff\xff\xff\xff" << "Stream read error";
        // The version and the size must be integer items; a text item in either place is rejected.
        QTest::newRow("version as text") << QByteArray("TPF0") + str("251") << "Invalid property value";
        QTest::newRow("size as text") << header + "\x01" + str("A") + str("String") + str("x") << "Invalid property value";
        // Type names must match exactly: WideString is not accepted and case matters.
        QTest::newRow("WideString") << header + "\x01" + fieldDef("A", "WideString") << "Unknown field type (WideString)";
        QTest::newRow("lower-case type") << header + "\x01" + fieldDef("A", "string") << "Unknown field type (string)";
        // Neither the stream nor the caller gives any field, so the field count cannot be found.
        QTest::newRow("no fields") << header + B("\x01\x00\x01\x00\x01\x00") << "Couldnt determine field count for load.";
        // A text value for an Integer field is rejected.
        QTest::newRow("integer as text") << header + "\x01" + fieldDef("N", "Integer") + B("\x00\x01\x00\x01\x01\x02\x00\x08") +
                                                str("7") + B("\x00\x00")
                                         << "Invalid property value";
        // The row list stops after a null value with no closing bytes.
        QTest::newRow("row without end") << header + "\x01" + fieldDef("N", "Integer") + B("\x00\x01\x00\x01\x01\x02\x00\x09")
                                         << "Stream read error";
    }
    void readErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QCOMPARE(readError(bytes), error);
    }

    // 257 definitions are rejected both when read from a stream and when set on a Table directly.
    void tooManyFields()
    {
        QByteArray bytes = header + "\x01";
        for (int i = 0; i < 257; ++i)
            bytes += fieldDef("F" + QByteArray::number(i), "Integer");
        QCOMPARE(readError(bytes), QString("Too many fielddefs. Please raise KBM_MAX_FIELDS value."));
        Table t("t");
        QVERIFY_THROWS_EXCEPTION(MedrovaError, t.setFieldDefs(std::vector<FieldDef>(257, FieldDef::make("x", FieldType::Integer))));
    }

    // Writing a filtered table still writes all five rows and leaves the filter on.
    void filteredTableWritesEveryRow()
    {
        Table t("t");
        t.setFieldDefs({FieldDef::make("N", FieldType::Integer)});
        t.createTable();
        for (int i = 0; i < 5; ++i) {
            t.insert();
            t.setValue("N", i);
            t.post();
        }
        // Keeps only rows whose first field is 3, so one of the five stays visible.
        t.onFilterRecord = [](const Table& tb, const Row& r) { return tb.rowValue(r, 0).toInt() == 3; };
        t.setFiltered(true);
        QCOMPARE(t.rowCount(), 1);
        QCOMPARE(TableFile::read(t.plainStream()).rows.size(), size_t(5));
        QVERIFY(t.filtered());
    }

    // Saving with FileForm::None throws "No format specified."; the first check covers only the
    // exception type, the try block its text.
    void noFormat()
    {
        Table t("t");
        t.setFieldDefs({FieldDef::make("N", FieldType::Integer)});
        t.createTable();
        QVERIFY_THROWS_EXCEPTION(MedrovaError, t.saveToFile("x", FileForm::None));
        try {
            t.saveToFile("x", FileForm::None);
        } catch (const MedrovaError& e) {
            QCOMPARE(e.text(), QString("No format specified."));
        }
    }

    // A row keeps its file bytes only when writing its values gives those same bytes: any
    // other spelling of a value is written afresh.
    void rowBytesKeptOnlyAsTheWriterMakesThem_data()
    {
        // The 0x08 or 0x09 flag byte, then the value bytes when not null.
        QTest::addColumn<QByteArray>("value"); // null flag and value of the one field
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("kept");
        QTest::newRow("short text") << B("\x08") + str("Heart") << QByteArray("String") << true;
        // The same text as a tag-12 long text differs from what the writer makes, so the bytes are
        // dropped.
        QTest::newRow("short text as long text")
            << B("\x08\x0c\x05\x00\x00\x00Heart") << QByteArray("String") << false;
        // The writer puts accented text in UTF-8 under tag 20, so a code-page tag-6 spelling is
        // not kept.
        QTest::newRow("accented, code page") << B("\x08\x06\x01\xe9") << QByteArray("String") << false;
        QTest::newRow("accented, UTF-8")
            << B("\x08\x14\x02\x00\x00\x00\xc3\xa9") << QByteArray("String") << true;
        QTest::newRow("small integer") << B("\x08\x02\x05") << QByteArray("Integer") << true;
        // The writer uses tag 2 for 5, so the same value under tag 4 in 32 bits is rewritten.
        QTest::newRow("small integer in 32 bits")
            << B("\x08\x04\x05\x00\x00\x00") << QByteArray("Integer") << false;
        QTest::newRow("date") << B("\x08") + ext(30000) << QByteArray("Date") << true;
        // Date 0 reads as null, so the writer would write the null flag instead of these bytes.
        QTest::newRow("date 0, read as empty") << B("\x08") + ext(0) << QByteArray("Date") << false;
        QTest::newRow("date as integer") << B("\x08\x03\x30\x75") << QByteArray("Date") << false;
        QTest::newRow("boolean") << B("\x08\x09") << QByteArray("Boolean") << true;
        // This reads as false, but the writer spells false differently, so the bytes are not kept.
        QTest::newRow("boolean as other tag") << B("\x08\x02") << QByteArray("Boolean") << false;
        QTest::newRow("null") << B("\x09") << QByteArray("Memo") << true;
    }
    void rowBytesKeptOnlyAsTheWriterMakesThem()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, type);
        QFETCH(bool, kept);
        // Wraps the value in the row's leading bytes and closing zero, the same bytes encoded must
        // hold when kept.
        const QByteArray row = B("\x01\x02\x00") + value + B("\x00");
        const QByteArray stream =
            header + B("\x01") + fieldDef("F", type) + B("\x00\x01\x00\x01") + row + B("\x00");
        const TableData d = TableFile::read(stream);
        QCOMPARE(int(d.rows.size()), 1);
        QCOMPARE(d.rows[0].encoded, kept ? row : QByteArray());
        // Either way the table writes what the writer makes of the values.
        Row fresh;
        fresh.values = d.rows[0].values;
        Table t("t");
        t.loadPlainStream(stream);
        // After loading, the table writes the header and exactly what encodeRow makes of the
        // values, so kept bytes never differ from freshly written ones.
        QCOMPARE(t.plainStream(), TableFile::header(d.fields, d.indexes) + B("\x01") +
                                      TableFile::encodeRow(d.fields, fresh) + B("\x00"));
        // decodeRow of encodeRow must give the values back unchanged.
        QCOMPARE(TableFile::decodeRow(TableFile::encodeRow(d.fields, fresh), d.fields).values, fresh.values);
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestTableFile)
#include "test_table_file.moc"
