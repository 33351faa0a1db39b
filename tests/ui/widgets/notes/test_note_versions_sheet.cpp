/*
 * Shows a versions sheet whose loader is a coroutine over fixed numbers, waits until loading ends,
 * and compares the titles it displays with a descending list.
 */
#include "ui/widgets/notes/note_versions_sheet.h"

#include "support/run_sync.h"
#include "ui/widgets/common/text_line.h"

#include <QTest>

namespace {

models::NotaVersionDto version(int number)
{
    models::NotaVersionDto::Fields f;
    f.id = QStringLiteral("v%1").arg(number);
    f.numeroVersion = number;
    return models::NotaVersionDto(f);
}

// Takes the numbers by value: the coroutine keeps its own copy, which stays valid if it runs after
// the caller's list is gone.
core::Task<QList<models::NotaVersionDto>> listed(QList<int> numbers)
{
    QList<models::NotaVersionDto> out;
    for (const int n : numbers)
        out.append(version(n));
    co_return out;
}

} // namespace

class TestNoteVersionsSheet : public QObject
{
    Q_OBJECT

private slots:
    // The current version first, then the earlier ones newest first,
    // whatever order the server lists them in (it listed them oldest first,
    // and the list read 3, 1, 2).
    void theVersionsReadNewestFirst_data()
    {
        QTest::addColumn<QList<int>>("server");
        QTest::newRow("oldest first") << QList<int>{1, 2};
        QTest::newRow("newest first") << QList<int>{2, 1};
        QTest::newRow("mixed") << QList<int>{2, 4, 1, 3};
    }
    void theVersionsReadNewestFirst()
    {
        QFETCH(QList<int>, server);
        // One above the listed versions, which must be 1 to n without gaps: {2, 4, 1, 3} gives 5,
        // so 5, 4, 3, 2, 1 is expected.
        const int current = int(server.size()) + 1;
        NoteVersionsSheet sheet(NoteVersionsSheet::Params{
            .actual = version(current),
            .cargar = [server] { return listed(server); },
        });
        sheet.resize(400, 600);
        sheet.show();
        QVERIFY(testing_support::spinUntil([&] { return !sheet.loading(); }));
        QStringList shown;
        // findChildren() follows the object tree, not positions on screen, so the comparison
        // relies on the rows being children in reading order.
        for (const TextLine *line : sheet.findChildren<TextLine *>())
            if (line->isVisibleTo(&sheet) && line->text().startsWith(QStringLiteral("Versión ")))
                shown.append(line->text());
        QStringList expected;
        for (int n = current; n >= 1; --n)
            expected.append(QStringLiteral("Versión %1").arg(n));
        QCOMPARE(shown, expected);
    }
};

QTEST_MAIN(TestNoteVersionsSheet)
#include "test_note_versions_sheet.moc"
