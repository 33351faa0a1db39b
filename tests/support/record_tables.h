#pragma once

// Table helpers shared by the record tests: a wrong value per row, the read
// that must fail naming the value's path, and equality and hashes compared
// the same way for every record kind.

#include "core/json.h"
#include "support/record_json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <functional>
#include <tuple>

namespace testing_support {

// `object` with `key` set to the value of `valueText`, or without the key when
// `valueText` is empty.
inline core::Json variedObject(const core::Json &object, const QByteArray &key, const QByteArray &valueText)
{
    return valueText.isEmpty() ? withoutKey(object, key) : withKey(object, key, valueText);
}

// Record kind, key, value text (null removes the key) and the path the error names.
using WrongValueRow = std::tuple<const char *, const char *, const char *, const char *>;

// The columns "record", "key", "valueText" and "errorPath".
inline void addWrongValueColumns()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("valueText"); // "" removes the key
    QTest::addColumn<QString>("errorPath");
}

// One row per case, named "<record> <key> <value>" ("missing" where the key is
// removed).
inline void addWrongValueRows(const QList<WrongValueRow> &rows)
{
    for (const auto &[record, key, value, path] : rows)
        QTest::addRow("%s %s %s", record, key, value ? value : "missing")
            << QByteArray(record) << QByteArray(key) << QByteArray(value) << QString::fromUtf8(path);
}

// Fails the running test unless `read` throws a JsonTypeError naming `errorPath`.
template <class Read>
void expectTypeErrorAt(Read read, const QString &errorPath)
{
    try {
        read();
    } catch (const core::JsonTypeError &error) {
        QCOMPARE(error.path(), errorPath);
        return;
    }
    QFAIL("the read should have failed");
}

struct Compared {
    bool equal;
    bool hashesEqual;
    bool qHashesEqual;
};

// Reads both objects as `R` and compares them, their stable hashes and their
// seeded qHash values.
template <class R>
Compared compareAs(const core::Json &a, const core::Json &b, size_t seed = 7)
{
    const R left = R::fromJson(a);
    const R right = R::fromJson(b);
    return {left == right, left.hash() == right.hash(), qHash(left, seed) == qHash(right, seed)};
}

// One record kind of a test file: its full reply object, a read and write
// back, and the comparison above. Files that test several kinds keep one
// table of them, so every table-driven test covers each kind by name.
struct RecordKind {
    QByteArray name;
    std::function<core::Json()> full;
    std::function<core::Json(const core::Json &)> roundTrip;
    std::function<Compared(const core::Json &, const core::Json &)> compare;
};

template <class R>
RecordKind recordKind(const char *name, std::function<core::Json()> full)
{
    return {QByteArray(name), std::move(full),
            [](const core::Json &object) { return R::fromJson(object).toJson(); },
            [](const core::Json &a, const core::Json &b) { return compareAs<R>(a, b); }};
}

class RecordKinds
{
public:
    RecordKinds(std::initializer_list<RecordKind> kinds) : _kinds(kinds) {}

    const RecordKind &operator[](const QByteArray &name) const
    {
        for (const RecordKind &kind : _kinds) {
            if (kind.name == name)
                return kind;
        }
        qFatal("no record kind named %s in this test", name.constData());
    }

private:
    QList<RecordKind> _kinds;
};

// The body of a table test over addWrongValueRows: the record of the row's
// kind, with the row's value, fails to read and names the value's path.
inline void expectWrongValueFails(const RecordKinds &kinds)
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, valueText);
    QFETCH(QString, errorPath);
    const RecordKind &kind = kinds[record];
    const core::Json object = variedObject(kind.full(), key, valueText);
    expectTypeErrorAt([&] { kind.roundTrip(object); }, errorPath);
}

// The body of a table test with the columns "record", "key" and "otherValue":
// two reads of the same object are equal with equal hashes, and changing any
// one key makes them differ, stable hash included.
inline void expectEqualityFollowsEveryKey(const RecordKinds &kinds)
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, otherValue);
    const RecordKind &kind = kinds[record];
    const core::Json object = kind.full();
    const Compared same = kind.compare(object, kind.full());
    QVERIFY(same.equal);
    QVERIFY(same.hashesEqual);
    QVERIFY(same.qHashesEqual);
    const Compared changed = kind.compare(object, withKey(object, key, otherValue));
    QVERIFY(!changed.equal);
    QVERIFY(!changed.hashesEqual);
}

} // namespace testing_support
