// The keys of a screen, pressed with the caret in each kind of text field
// the program has: the field keeps the keys that write (Space types a space,
// the screen's own Space does nothing), but F5 reloads the screen from every
// one of them, the fields of several lines included, and what was typed stays.
#include "ui/theme/app_fonts.h"
#include "ui/views/assistant/ask_ai/ask_ai_composer.h"
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/chat/chat_composer_edit.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/screen_keys.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

using MakeField = std::function<QWidget *(QObject *owner)>;

// The part of `field` that takes the caret.
QWidget *editorIn(QWidget *field)
{
    // The field itself is tried first, because findChild looks only at descendants and would miss
    // an editor that is the field, such as the bare QLineEdit of the first row.
    if (qobject_cast<QLineEdit *>(field) || qobject_cast<QTextEdit *>(field) || qobject_cast<QPlainTextEdit *>(field))
        return field;
    if (auto *line = field->findChild<QLineEdit *>())
        return line;
    if (auto *text = field->findChild<QTextEdit *>())
        return text;
    // The last resort may be null, when the field holds no editor of the three classes; the test
    // checks for that before it types.
    return field->findChild<QPlainTextEdit *>();
}

// Each editor class has its own getter. A null editor or one of another class gives an empty
// string, since qobject_cast turns both into null.
QString textOf(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return text->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        return plain->toPlainText();
    return {};
}

} // namespace

// Lets the test table store a MakeField as a column value. It stands outside the unnamed namespace
// because the macro specialises a Qt template, which has to happen at global scope.
Q_DECLARE_METATYPE(MakeField)

class TestScreenKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    void f5ReloadsFromEveryTextField_data()
    {
        QTest::addColumn<MakeField>("make");
        // The wrapping in MakeField is needed: the table checks that a value has the column's
        // type, and a bare lambda has a type of its own.
        QTest::newRow("one-line field") << MakeField([](QObject *) { return new QLineEdit; });
        QTest::newRow("text area") << MakeField([](QObject *) {
            AppTextArea::Params params;
            params.minLines = 3;
            params.maxLines = 6;
            return new AppTextArea(params);
        });
        QTest::newRow("desktop field of several lines") << MakeField([](QObject *) {
            return new DesktopTextField({.minLines = 3, .maxLines = 6});
        });
        QTest::newRow("chat composer") << MakeField([](QObject *) { return new ChatComposerEdit; });
        QTest::newRow("question to the assistant") << MakeField([](QObject *owner) {
            return new AskAiComposer(new AskAiViewModel(QStringLiteral("paciente-1"), owner), true);
        });
        QTest::newRow("note section editor") << MakeField([](QObject *owner) {
            auto *controller = new NoteTextController(owner);
            return new NoteEditor({.controller = controller, .placeholder = QStringLiteral("Escribí la sección")});
        });
    }

    void f5ReloadsFromEveryTextField()
    {
        QFETCH(MakeField, make);
        // Declared before the screen, so it is destroyed after it: what a row hangs on this owner
        // outlasts the field that uses it.
        QObject owner;
        auto screen = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(screen.get());
        QWidget *field = make(&owner);
        column->addWidget(field);
        int reloads = 0;
        int spaces = 0;
        auto *keys = new ScreenKeys(screen.get());
        keys->add({QKeySequence(Qt::Key_F5)}, [&reloads] { ++reloads; });
        // Space is bound on purpose, to show that the binding stays silent while a field has the
        // caret: its count must still be 0 after typing.
        keys->add({QKeySequence(Qt::Key_Space)}, [&spaces] { ++spaces; });
        screen->resize(480, 320);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));

        QWidget *editor = editorIn(field);
        QVERIFY(editor);
        editor->setFocus(Qt::MouseFocusReason);
        // Focus may arrive only once events have run, so typing waits until the editor really has
        // the caret.
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
        QTest::keyClicks(editor, QStringLiteral("Hola"));
        // Space goes in as a key press of its own between the two words; had the screen taken it,
        // the text would read "Holamundo".
        QTest::keyClick(editor, Qt::Key_Space);
        QTest::keyClicks(editor, QStringLiteral("mundo"));
        // The field writes what is typed, Space included.
        QCOMPARE(textOf(editor), QStringLiteral("Hola mundo"));
        QCOMPARE(spaces, 0);

        QTest::keyClick(editor, Qt::Key_F5);
        // Exactly one: the editor did not swallow the key, and it did not reach the screen twice.
        QCOMPARE(reloads, 1);
        // Nothing typed went, and the caret stays where it was.
        QCOMPARE(textOf(editor), QStringLiteral("Hola mundo"));
        QCOMPARE(QApplication::focusWidget(), editor);
    }
};

QTEST_MAIN(TestScreenKeys)
#include "test_screen_keys.moc"
