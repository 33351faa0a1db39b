// Every screen with a compact and a desktop layout shows one state in both,
// however often the window crosses 840 px: opened at 1280 px and narrowed to
// 800 (both layouts are built and kept), text is typed into every field the
// compact layout shares with the desktop one, the window is widened, and the
// desktop layout shows that text with the focus in the field typed last; then
// the same from the desktop layout back to the compact one. A field is known
// in both layouts by the nearest object name that sets it apart from the
// layout's other fields ("intake-name" around a kit editor). A fault names the
// screen, the way across and the field.

#include "ui/widgets/common/layout_host.h"

#include "core/navigation_service.h"
#include "support/every_screen.h"
#include "support/person_walk.h"
#include "support/running_program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <cstdio>

using testing_support::RunningProgram;

namespace {

constexpr int kWide = 1280;
constexpr int kNarrow = 800;
constexpr int kSettleMs = 3000;

bool editable(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

QString textOf(const QWidget *editor)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    if (const auto *text = qobject_cast<const QTextEdit *>(editor))
        return text->toPlainText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        return plain->toPlainText();
    return {};
}

// The object names of `editor` and its named ancestors inside `layout`, nearest first.
QStringList namesUpTo(const QWidget *editor, const QWidget *layout)
{
    QStringList names;
    for (const QWidget *w = editor; w && w != layout; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            names << w->objectName();
    return names;
}

// The fields a person can type in now in `layout` (shown or not), by the
// nearest name that only one of them carries.
QHash<QString, QWidget *> fieldsOf(QWidget *layout)
{
    QList<QWidget *> editors;
    for (QWidget *candidate : layout->findChildren<QWidget *>())
        if (editable(candidate) && candidate->isEnabled() && candidate->isVisibleTo(layout))
            editors << candidate;
    QHash<QString, int> carriers;
    QList<QStringList> chains;
    for (QWidget *editor : std::as_const(editors)) {
        QStringList chain = namesUpTo(editor, layout);
        chain.removeDuplicates();
        for (const QString &name : std::as_const(chain))
            ++carriers[name];
        chains << chain;
    }
    QHash<QString, QWidget *> fields;
    for (qsizetype i = 0; i < editors.size(); ++i)
        for (const QString &name : std::as_const(chains[i]))
            if (carriers.value(name) == 1) {
                fields.insert(name, editors[i]);
                break;
            }
    return fields;
}

bool waitForLayout(QMainWindow *window, LayoutHost *host, int width)
{
    window->resize(width, 800);
    const bool desktop = width >= 840;
    return QTest::qWaitFor(
        [&] {
            return window->width() == width && host->showsDesktop() == desktop && host->currentView()
                   && host->currentView()->isVisible();
        },
        kSettleMs);
}

// Replaces the text of `editor` with `text` by keys, as a person does.
void retype(QWidget *editor, const QString &text)
{
    // Opening a page can take the activation from the window; the keys and
    // the focus follow the active window.
    if (!editor->window()->isActiveWindow()) {
        editor->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(editor->window(), 1000))
            QApplication::setActiveWindow(editor->window());
    }
    editor->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

} // namespace

class TestTwoLayoutScreensState : public QObject
{
    Q_OBJECT

private slots:
    void bothLayoutsShowWhatWasTypedInEither()
    {
        RunningProgram program(QSize(kWide, 800));
        QMainWindow *window = program.window();
        // Shows and activates the window: the focus is known under the offscreen platform too.
        testing_support::PersonWalk walk(window);
        QStringList faults;
        QStringList tried;
        int marker = 0;

        // Types into the shared fields of one layout, crosses to the other and
        // looks there.
        auto across = [&](const QString &where, LayoutHost *host, int from, int to) {
            QWidget *source = host->currentView();
            QWidget *target = from == kWide ? host->compactView() : host->desktopView();
            if (!source || !target)
                return false;
            const QHash<QString, QWidget *> sourceFields = fieldsOf(source);
            const QHash<QString, QWidget *> targetFields = fieldsOf(target);
            QStringList shared;
            for (auto it = sourceFields.cbegin(); it != sourceFields.cend(); ++it)
                if (targetFields.contains(it.key()))
                    shared << it.key();
            if (shared.isEmpty())
                return false;
            shared.sort();
            QHash<QString, QString> typed;
            QPointer<QWidget> last;
            QString lastKey;
            for (const QString &key : std::as_const(shared)) {
                QPointer<QWidget> editor = sourceFields.value(key);
                // Digits only: phone and number fields take them too.
                const QString text = QStringLiteral("27%1").arg(++marker);
                retype(editor, text);
                if (!editor)
                    continue;
                if (textOf(editor) != text) {
                    faults << QStringLiteral("%1: %2 does not take \"%3\" (shows \"%4\")")
                                  .arg(where, key, text, textOf(editor));
                    continue;
                }
                typed.insert(key, text);
                last = editor;
                lastKey = key;
            }
            // The window system's resize comes after what the typing posted
            // (the model's notices), as it does for a person.
            QCoreApplication::sendPostedEvents();
            if (!waitForLayout(program.window(), host, to)) {
                faults << QStringLiteral("%1: the layout does not switch at %2 px").arg(where).arg(to);
                return true;
            }
            const QHash<QString, QWidget *> shown = fieldsOf(host->currentView());
            for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
                QWidget *field = shown.value(it.key());
                if (!field)
                    faults << QStringLiteral("%1: %2 is gone after the switch").arg(where, it.key());
                else if (textOf(field) != it.value())
                    faults << QStringLiteral("%1: %2 shows \"%3\", \"%4\" was typed in the other layout")
                                  .arg(where, it.key(), textOf(field), it.value());
            }
            if (last && shown.value(lastKey) && walk.focusWidget() != shown.value(lastKey))
                faults << QStringLiteral("%1: the focus is on %2, not in %3 where it was")
                              .arg(where,
                                   walk.focusWidget() ? testing_support::placeOf(walk.focusWidget())
                                                               : QStringLiteral("nothing"),
                                   lastKey);
            return true;
        };

        auto check = [&](const testing_support::ScreenToOpen &screen) {
            window->resize(kWide, 800);
            (void)QTest::qWaitFor([&] { return window->width() == kWide; }, 2000);
            if (!program.open(screen.path, screen.arguments)) {
                faults << QStringLiteral("%1: does not open").arg(screen.path);
                return;
            }
            QWidget *page = program.navigation().currentPage();
            const QList<LayoutHost *> hosts = testing_support::pageLayoutHosts(page);
            if (hosts.isEmpty())
                return;
            program.waitForQuiet();
            for (LayoutHost *host : hosts) {
                // Both layouts built: the desktop one first, then the compact one.
                if (!waitForLayout(window, host, kNarrow)) {
                    faults << QStringLiteral("%1: no compact layout at %2 px").arg(screen.path).arg(kNarrow);
                    return;
                }
                program.waitForQuiet();
                const bool shares = across(screen.path + QStringLiteral(", compact to desktop"), host, kNarrow, kWide);
                if (shares) {
                    across(screen.path + QStringLiteral(", desktop to compact"), host, kWide, kNarrow);
                    tried << screen.path;
                }
            }
        };

        check({QStringLiteral("/login-view"), {}});
        QVERIFY(program.signIn());
        for (const testing_support::ScreenToOpen &screen :
             testing_support::screensToOpen(program, testing_support::ScreenRecords::demoPractice))
            check(screen);

        qInfo("screens whose layouts share fields: %s", qPrintable(tried.join(QStringLiteral(", "))));
        // The public intake form and the editors are among them.
        for (const char *path : {"/intake-form-view", "/marco-terapeutico-editor-view", "/plantilla-nota-editor-view"})
            QVERIFY2(tried.contains(QLatin1String(path)), path);
        for (const QString &fault : std::as_const(faults))
            std::fprintf(stderr, "%s\n", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTwoLayoutScreensState)
#include "test_two_layout_screens_state.moc"
