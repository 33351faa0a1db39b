#include "dev_server.h"
#include "routing/route_arguments.h"
#include "routing/routes.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/widgets/chat/chat_composer_edit.h"
#include "ui/widgets/common/text_line.h"

#include <QApplication>
#include <QTest>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

const QString kFederico = QStringLiteral("Federico Rossi");
const QString kAna = QStringLiteral("Ana Gómez");

// The inbox's row of the conversation with `name`.
QWidget *rowOf(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        for (QWidget *row : window->findChildren<QWidget *>(QStringLiteral("chat-inbox-row")))
            if (row->isVisible())
                for (TextLine *title : row->findChildren<TextLine *>(QStringLiteral("chat-inbox-row-title")))
                    if (title->displayText() == name)
                        return row;
    return nullptr;
}

// The composer the person sees, once the conversation named in the thread's
// header is open.
ChatComposerEdit *composerOf(PersonWalk &walk, const QString &name)
{
    auto *title = walk.find<TextLine>(QStringLiteral("chat-title"));
    if (!title || title->displayText() != name)
        return nullptr;
    return walk.find<ChatComposerEdit>(QStringLiteral("chat-composer"));
}

bool choose(PersonWalk &walk, const QString &name)
{
    return walk.waitFor([&] { return rowOf(name) != nullptr; }, name + QStringLiteral("'s row"))
           && walk.click(rowOf(name));
}

} // namespace

// A therapist writes to one patient, looks at another conversation before
// sending and comes back, on the chat page and on a thread's page; after she
// signs out, the next session finds nothing of it. By clicks and keys, in the
// whole program against the stand-in.
class TestChatDraftWalk : public QObject
{
    Q_OBJECT

private slots:
    void anUnsentTextWaitsForItsConversationUntilSignOut()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        const QString typed = QStringLiteral("Traé los estudios que te pidieron");

        // The chat page: the inbox and the chosen conversation beside it.
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-chat")), qPrintable(walk.why()));
        QVERIFY2(choose(walk, kFederico), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return composerOf(walk, kFederico) != nullptr; }, QStringLiteral("his composer")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("chat-composer")), qPrintable(walk.why()));
        QVERIFY(walk.type(typed));
        QCOMPARE(composerOf(walk, kFederico)->toPlainText(), typed);
        QVERIFY2(choose(walk, kAna), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return !walk.shows(typed) && composerOf(walk, kAna) != nullptr; },
                              QStringLiteral("Ana's empty composer")),
                 qPrintable(walk.describe()));
        QCOMPARE(composerOf(walk, kAna)->toPlainText(), QString());
        QVERIFY2(choose(walk, kFederico), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.shows(typed); }, QStringLiteral("the text back")), qPrintable(walk.describe()));
        // Typing goes on where it stopped.
        QVERIFY2(walk.click(QStringLiteral("chat-composer")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(", por favor.")));
        const QString longer = typed + QStringLiteral(", por favor.");
        QCOMPARE(composerOf(walk, kFederico)->toPlainText(), longer);

        // A thread's page, with the inbox beside it: another conversation
        // chosen there and then his again.
        QVERIFY(program.open(QString::fromLatin1(Routes::chatThreadView),
                             QVariant::fromValue(ChatThreadViewArguments({.conversationId = QStringLiteral(
                                                                              "d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0003")}))));
        QVERIFY2(walk.waitFor([&] { return walk.shows(longer); }, QStringLiteral("the text on the thread's page")),
                 qPrintable(walk.describe()));
        QVERIFY2(choose(walk, kAna), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return !walk.shows(longer) && composerOf(walk, kAna) != nullptr; },
                              QStringLiteral("Ana's thread")),
                 qPrintable(walk.describe()));
        QVERIFY2(choose(walk, kFederico), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.shows(longer); }, QStringLiteral("the text back on the thread's page")),
                 qPrintable(walk.describe()));

        // Signed out and in again: the text went with the session.
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-cuenta")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("more-logout")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("more-logout")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/login-view"); },
                              QStringLiteral("the sign-in page")),
                 qPrintable(walk.why()));
        QVERIFY(program.signIn());
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-chat")), qPrintable(walk.why()));
        QVERIFY2(choose(walk, kFederico), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return composerOf(walk, kFederico) != nullptr; }, QStringLiteral("his composer")),
                 qPrintable(walk.describe()));
        QCOMPARE(composerOf(walk, kFederico)->toPlainText(), QString());
    }

    // The thread's page opens with the caret in the composer. F5 there, by
    // the keyboard, loads the conversation again: when the server fails, the
    // page says it could not update the chat and keeps the thread and the
    // text being written; the next F5 brings it, the text still there.
    void f5FromTheComposerReloadsTheThread()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        const QString id = QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0003");
        QVERIFY(program.open(QString::fromLatin1(Routes::chatThreadView),
                             QVariant::fromValue(ChatThreadViewArguments({.conversationId = id}))));
        QVERIFY2(walk.waitFor([&] { return walk.find<ChatComposerEdit>(QStringLiteral("chat-composer")) != nullptr; },
                              QStringLiteral("the composer")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("chat-composer")), qPrintable(walk.why()));
        const QString typed = QStringLiteral("Te confirmo el jueves");
        QVERIFY(walk.type(typed));
        auto *composer = walk.find<ChatComposerEdit>(QStringLiteral("chat-composer"));
        QVERIFY(composer && composer->hasFocus());

        const QByteArray messages = "/api/app/chat/" + id.toUtf8() + "/messages";
        DevServer &server = program.server();
        program.waitForQuiet();
        server.faults().status(messages, 500, 100);
        server.clearRequests();
        QVERIFY(walk.key(Qt::Key_F5));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("No se pudo actualizar el chat.")); },
                              QStringLiteral("the failed update")),
                 qPrintable(walk.describe()));
        QVERIFY(!server.requestsTo(messages).isEmpty());
        composer = walk.find<ChatComposerEdit>(QStringLiteral("chat-composer"));
        QVERIFY(composer);
        QCOMPARE(composer->toPlainText(), typed);

        server.faults().clear();
        server.clearRequests();
        composer->setFocus(Qt::MouseFocusReason);
        QVERIFY(walk.key(Qt::Key_F5));
        QVERIFY2(walk.waitFor([&] { return !server.requestsTo(messages).isEmpty()
                                           && !walk.shows(QStringLiteral("No se pudo actualizar el chat.")); },
                              QStringLiteral("the chat updated")),
                 qPrintable(walk.describe()));
        QCOMPARE(walk.find<ChatComposerEdit>(QStringLiteral("chat-composer"))->toPlainText(), typed);
    }
};

QTEST_MAIN(TestChatDraftWalk)
#include "test_chat_draft_walk.moc"
