#include "ui/widgets/notes/note_markdown_view.h"

#include "support/geometry_check.h"

#include "ui/widgets/notes/note_image_objects.h"
#include "ui/widgets/notes/note_rich_text.h"

#include "ui/theme/lucide_icons.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

using Kind = NoteShownBlock::Kind;

Q_DECLARE_METATYPE(QList<NoteShownBlock>)

namespace {

NoteShownBlock prose(const QString &text)
{
    return {Kind::prose, text, {}, {}};
}
NoteShownBlock subtitle(const QString &text)
{
    return {Kind::subtitle, text, {}, {}};
}
NoteShownBlock item(Kind kind, const QString &marker, const QString &text)
{
    return {kind, text, marker, {}};
}
NoteShownBlock image(const QString &id)
{
    return {Kind::image, {}, {}, id};
}

} // namespace

class TestNoteMarkdownView : public QObject
{
    Q_OBJECT

private slots:
    void showsBlocks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QList<NoteShownBlock>>("blocks");
        QTest::newRow("subtitle alone") << QStringLiteral("**Plan**") << QList<NoteShownBlock>{subtitle("Plan")};
        QTest::newRow("bold in a sentence") << QStringLiteral("**Plan** semanal")
                                            << QList<NoteShownBlock>{prose("Plan semanal")};
        QTest::newRow("single break is a hard break") << QStringLiteral("Línea uno\nLínea dos")
                                                      << QList<NoteShownBlock>{prose("Línea uno\nLínea dos")};
        QTest::newRow("blank line splits") << QStringLiteral("Uno\n\nDos")
                                           << QList<NoteShownBlock>{prose("Uno"), prose("Dos")};
        QTest::newRow("numbered from one") << QStringLiteral("3. Primero\n7. Segundo")
                                           << QList<NoteShownBlock>{item(Kind::numbered, "1.", "Primero"),
                                                                    item(Kind::numbered, "2.", "Segundo")};
        QTest::newRow("bullets") << QStringLiteral("- uno\n- dos") << QList<NoteShownBlock>{item(Kind::bullet, "•", "uno"),
                                                                                            item(Kind::bullet, "•", "dos")};
        QTest::newRow("header as prose") << QStringLiteral("## Título") << QList<NoteShownBlock>{prose("Título")};
        QTest::newRow("quote as prose") << QStringLiteral("> dicho") << QList<NoteShownBlock>{prose("dicho")};
        QTest::newRow("image alone") << QStringLiteral("![](nota-imagen:5)") << QList<NoteShownBlock>{image("5")};
        QTest::newRow("other image source") << QStringLiteral("![](https://x/y.png)") << QList<NoteShownBlock>{image("")};
        QTest::newRow("image in a sentence") << QStringLiteral("Ver ![](nota-imagen:5) acá")
                                             << QList<NoteShownBlock>{prose("Ver  acá")};
        QTest::newRow("raw html literal") << QStringLiteral("<b>hola</b> & <i>")
                                          << QList<NoteShownBlock>{prose("<b>hola</b> & <i>")};
        QTest::newRow("entities") << QStringLiteral("caf&eacute; &amp; t&#233;") << QList<NoteShownBlock>{prose("café & té")};
        QTest::newRow("link keeps its text") << QStringLiteral("[guía](https://x)") << QList<NoteShownBlock>{prose("guía")};
        QTest::newRow("rule shows nothing") << QStringLiteral("---") << QList<NoteShownBlock>{prose("")};
        QTest::newRow("blank") << QStringLiteral("   ") << QList<NoteShownBlock>{};
    }
    void showsBlocks()
    {
        QFETCH(QString, markdown);
        QFETCH(QList<NoteShownBlock>, blocks);
        const QList<NoteShownBlock> shown = NoteMarkdown::shownBlocks(markdown);
        QCOMPARE(shown.size(), blocks.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QCOMPARE(int(shown[i].kind), int(blocks[i].kind));
            QCOMPARE(shown[i].text, blocks[i].text);
            QCOMPARE(shown[i].marker, blocks[i].marker);
            QCOMPARE(shown[i].imagenId, blocks[i].imagenId);
        }
    }

    void hardBreakStep()
    {
        QCOMPARE(NoteMarkdown::hardBreaks(QStringLiteral("a\r\nb\n\nc")), QStringLiteral("a  \nb\n\nc"));
    }

    void blankTextShowsAsIs()
    {
        NoteMarkdown view({QStringLiteral("  ")});
        QCOMPARE(view.shownText(), QStringLiteral("  "));
    }

    // Citations are tappable only with onCita, and hand over their orders.
    void tapsGiveTheCitedOrders()
    {
        QList<QList<qint64>> taps;
        NoteMarkdown::Params params;
        params.texto = QStringLiteral("**Plan**\n\nRefiere (ver 3) y dijo \"no duermo\" (ver 5-6)\n\n- ítem (ver 9)");
        params.onCita = [&](const QList<qint64> &o) { taps.append(o); };
        NoteMarkdown view(params);
        QCOMPARE(view.citaTargets(), (NoteCitaTargets{{3}, {5, 6}, {9}}));
        QVERIFY(view.shownText().contains(QStringLiteral("[ ver 3 ]")));
        QVERIFY(view.tapCita(1));
        QCOMPARE(taps, (QList<QList<qint64>>{{5, 6}}));
        // Without onCita the label is styled but nothing is tappable.
        params.onCita = {};
        view.setParams(params);
        QVERIFY(view.citaTargets().isEmpty());
        QVERIFY(view.shownText().contains(QStringLiteral("[ ver 3 ]")));
        QVERIFY(!view.tapCita(0));

        NoteRichText rich({QStringLiteral("Refiere (ver 3)"), {}, [&](const QList<qint64> &o) { taps.append(o); }, {}});
        QCOMPARE(rich.citaTargets(), (NoteCitaTargets{{3}}));
        // A quote without orders is styled but not tappable.
        NoteRichText quote({QStringLiteral("Dijo \"algo\""), {}, [&](const QList<qint64> &) {}, {}});
        QVERIFY(quote.citaTargets().isEmpty());
    }

    // The speech bubble after a citation is drawn at a readable size on the
    // line, not raised and shrunk to a few pixels (it read as a degree sign).
    void theCitationMarkIsReadable()
    {
        NoteMarkdown::Params params;
        params.texto = QStringLiteral("Refiere (ver 3) y dijo \"no duermo\" (ver 5-6)");
        params.onCita = [](const QList<qint64> &) {};
        NoteMarkdown view(params);
        int marks = 0;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.text().contains(QChar(LucideIcons::messageCircle)))
                    continue;
                ++marks;
                const QTextCharFormat format = fragment.charFormat();
                QVERIFY(format.verticalAlignment() != QTextCharFormat::AlignSuperScript);
                QVERIFY2(format.font().pixelSize() >= 12, qPrintable(QString::number(format.font().pixelSize())));
            }
        }
        QCOMPARE(marks, 2);
    }

    // A bulleted list is one list: every item carries the same bullet, at the
    // same indent, whatever surrounds it.
    void bulletsAreAllTheSame_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("items");
        QTest::newRow("tight") << QStringLiteral("- uno\n- dos\n- tres\n- cuatro") << 4;
        QTest::newRow("loose") << QStringLiteral("- uno\n\n- dos\n\n- tres") << 3;
        QTest::newRow("after prose") << QStringLiteral("Tareas:\n\n- uno (ver 2)\n- dos\n- tres (ver 4)") << 3;
        QTest::newRow("bold items") << QStringLiteral("- **uno**\n- dos *bis*\n- tres\n- cuatro\n- cinco") << 5;
    }

    void bulletsAreAllTheSame()
    {
        QFETCH(QString, markdown);
        QFETCH(int, items);
        NoteMarkdown::Params params;
        params.texto = markdown;
        params.onCita = [](const QList<qint64> &) {};
        NoteMarkdown view(params);
        view.resize(400, 300);
        view.heightForWidth(400);
        QList<QTextList *> lists;
        QSet<int> styles;
        QSet<int> indents;
        QSet<QString> bulletFonts;
        int listed = 0;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            QTextList *list = block.textList();
            if (!list)
                continue;
            ++listed;
            if (!lists.contains(list))
                lists.append(list);
            styles.insert(int(list->format().style()));
            indents.insert(list->format().indent());
            // The bullet is drawn in the block's character format.
            const QFont font = block.charFormat().font();
            bulletFonts.insert(QStringLiteral("%1/%2/%3").arg(font.pixelSize()).arg(font.pointSizeF()).arg(font.family()));
            QCOMPARE(block.blockFormat().indent(), 0);
        }
        QCOMPARE(listed, items);
        QCOMPARE(lists.size(), 1);
        QCOMPARE(styles, QSet<int>{int(QTextListFormat::ListDisc)});
        QCOMPARE(indents, QSet<int>{1});
        QCOMPARE(bulletFonts.size(), 1);
        testing_support::showScreen(&view, QSize(400, 220));
        QVERIFY(!testing_support::saveScreen(&view, QStringLiteral("note-markdown-bullets-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());
    }

    // Each photo is kept under its own key, so another id never reuses it.
    void photosAreKeyedById()
    {
        NoteMarkdown::Params params;
        params.texto = QStringLiteral("![](nota-imagen:5)\n\n![](nota-imagen:6)");
        params.imagenUrls = {{QStringLiteral("5"), QString()}};
        NoteMarkdown view(params);
        view.resize(400, 600);
        view.heightForWidth(400);
        QVERIFY(view.findChild<NoteImageState *>(QStringLiteral("nota-foto-5")));
        QVERIFY(view.findChild<NoteImageState *>(QStringLiteral("nota-foto-6")));
        QVERIFY(view.findChild<NoteImageState *>(QStringLiteral("nota-foto-6"))->failed());
        QVERIFY(view.heightForWidth(400) >= 2 * NoteImageState::kPlaceholderMinHeight);
    }
};

QTEST_MAIN(TestNoteMarkdownView)
#include "test_note_markdown_view.moc"
