/*
 * Opens the consent dialog through the real dialog service and overlay host, on a fake scheduler
 * that the tests advance by hand. A local Shown holds the window, services and clock, starts the
 * dialog and waits for its confirm button before the test goes on. The test then moves the time or
 * taps a control, runs the event loop and reads the answer from the shared outcome. Labels are
 * read after events have run, and the answer is waited for, since neither is expected to be there
 * at once.
 */
#include "ui/views/recording/consent_warning/consent_warning_dialog.h"

#include "core/dialog_service.h"
#include "core/overlay_host.h"
#include "fakes/fake_scheduler.h"
#include "support/run_sync.h"
#include "ui/views/recording/consent_warning/consent_warning_dialog_model.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QTest>

using testing_support::spinUntil;
using testing_support::start;

namespace {

struct Shown {
    explicit Shown(core::DialogRequest request = {})
    {
        window.resize(900, 700);
        host = new core::OverlayHost(&window);
        host->setGeometry(window.rect());
        dialogs.attach(host);
        // The builder keeps this, so that the model counts on the fake clock, and a Shown must
        // therefore stay where it was built. The completer is moved into the dialog, which answers
        // the pending call through it.
        dialogs.registerCustomDialogBuilders(
            {{int(DialogType::consentWarning),
              [this](const core::DialogRequest &shown, core::DialogCompleter completer) -> QWidget * {
                  return new ConsentWarningDialog(shown, std::move(completer), new ConsentWarningDialogModel(time));
              }}});
        window.show();
        result = start(dialogs.showCustomDialog(int(DialogType::consentWarning), request));
        // confirm() is null until the builder has run, so finding the button means that the dialog
        // is up.
        QVERIFY(spinUntil([&] { return confirm() != nullptr; }));
    }

    AppButton *confirm() const { return window.findChild<AppButton *>(QStringLiteral("consent-warning-confirm")); }
    // Call it only while the dialog is open, since the line is read without a null check.
    QString text(const char *name) const { return window.findChild<TextLine *>(QString::fromLatin1(name))->text(); }

    // Declared first and so destroyed last: the dialog's model counts on it and lives in the
    // window, which goes earlier.
    FakeScheduler time;
    QWidget window;
    core::OverlayHost *host = nullptr;
    core::DialogService dialogs;
    // Holds an optional inside the outcome's value, hence the double dereference in the tests:
    // first the finished call, then the response it brought.
    std::shared_ptr<testing_support::Outcome<std::optional<core::DialogResponse>>> result;
};

} // namespace

class TestConsentWarningDialog : public QObject
{
    Q_OBJECT

private slots:
    void countsDownThreeSecondsBeforeItCanBeConfirmed()
    {
        Shown shown;
        const QStringList labels{QStringLiteral("Entendido, iniciar (3 s)"), QStringLiteral("Entendido, iniciar (2 s)"),
                                 QStringLiteral("Entendido, iniciar (1 s)")};
        for (const QString &label : labels) {
            QCoreApplication::processEvents();
            QCOMPARE(shown.confirm()->params().label, label);
            QVERIFY(shown.confirm()->looksDisabled());
            QVERIFY(!shown.confirm()->tap());
            // 999 ms must leave the label alone and the single one after it completes the second.
            // The first round ends at 1000 ms in total, where the next expects "(2 s)"; the third
            // ends at 3000 ms.
            shown.time.advance(999);
            QCoreApplication::processEvents();
            QCOMPARE(shown.confirm()->params().label, label);
            shown.time.advance(1);
        }
        QCoreApplication::processEvents();
        QCOMPARE(shown.confirm()->params().label, QStringLiteral("Entendido, iniciar sesión"));
        QCOMPARE(shown.time.pendingCount(), 0); // the timer is gone
        // The end of the countdown merely enables the button; the answer still needs a tap.
        QVERIFY(!shown.result->done);
        QVERIFY(shown.confirm()->tap());
        QVERIFY(spinUntil([&] { return shown.result->done; }));
        QVERIFY((*shown.result->value)->confirmed);
    }

    void cancelAnswersUnconfirmedAtAnyTime()
    {
        Shown shown;
        QVERIFY(shown.window.findChild<TextLink *>(QStringLiteral("consent-warning-cancel"))->tap());
        QVERIFY(spinUntil([&] { return shown.result->done; }));
        // Cancelling yields a response whose confirmed is false, not an empty optional.
        QVERIFY(shown.result->value->has_value());
        QVERIFY(!(*shown.result->value)->confirmed);
        // Deferred deletions are sent explicitly, because processing events outside a running
        // event loop can leave them waiting. The countdown is checked once the dialog is gone.
        QVERIFY(spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.window.findChild<ConsentWarningDialog *>() == nullptr;
        }));
        QCOMPARE(shown.time.pendingCount(), 0); // closing cancelled the countdown
    }

    void textsDefaultAndFollowTheRequest_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("shownDescription");
        // Empty fields in the request make the dialog fall back to its own texts, while the second
        // row's texts must pass through unchanged.
        QTest::newRow("defaults") << QString() << QString() << QStringLiteral("Consentimiento pendiente")
                                  << QStringLiteral("Este paciente no dio consentimiento en el formulario de admisión "
                                                    "(o fue agregado sin uno). Pedile autorización al inicio de la "
                                                    "sesión para registrar el consentimiento en Halvora.");
        QTest::newRow("own") << QStringLiteral("Antes de grabar") << QStringLiteral("Pedí el consentimiento.")
                             << QStringLiteral("Antes de grabar") << QStringLiteral("Pedí el consentimiento.");
    }
    void textsDefaultAndFollowTheRequest()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        core::DialogRequest request;
        request.title = title;
        request.description = description;
        Shown shown(request);
        // QTEST takes the expected value from the data column named in its second argument.
        QTEST(shown.text("consent-warning-title"), "shownTitle");
        QTEST(shown.text("consent-warning-description"), "shownDescription");
    }
};

QTEST_MAIN(TestConsentWarningDialog)
#include "test_consent_warning_dialog.moc"
