/*
 * Checks how an intake form's link is chosen and sent: the text helpers, the sheet and the dialog
 * that pick a form, and sendIntakeLink. The picker is started as a coroutine, driven by taps on
 * named widgets, and ends with a result that holds an action and a link. sendIntakeLink takes such
 * a result and hands it to the clipboard, the share sheet or the launcher, which the rig replaces
 * with recording objects. Opening, confirming and closing go through the event loop, so the tests
 * spin until the expected state appears.
 */
#include "ui/widgets/patients/share_intake_link.h"

#include "config/app_config.h"
#include "support/nuevo_paciente_rig.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/share_intake_link_dialog.h"

#include <QTest>

using models::FormularioAdmision;
using testing_support::NuevoPacienteRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// Builds a form with just the fields that the picker and the labels need. The questions are
// default objects, as their number is what counts here.
FormularioAdmision form(const QString &id, bool enLink, bool kids, int preguntas = 3, int respuestas = 0)
{
    FormularioAdmision::Fields fields;
    fields.id = id;
    fields.nombre = QStringLiteral("Formulario ") + id;
    fields.enLink = enLink;
    fields.esInfantojuvenil = kids;
    fields.respuestas = respuestas;
    for (int i = 0; i < preguntas; ++i)
        fields.preguntas.append(models::PreguntaAdmision());
    return FormularioAdmision(fields);
}

// The linked form "b" stands second on purpose: its preselection can't be mistaken for simply
// taking the first one. "k" is the form for kids, which needs a confirmation.
const QList<FormularioAdmision> kForms{form(QStringLiteral("a"), false, false), form(QStringLiteral("b"), true, false),
                                       form(QStringLiteral("k"), false, true)};

// Finds the first visible descendant with this name and type, or null. Deferred deletions are
// carried out first, so a widget already given up with deleteLater isn't found again. That can
// delete widgets to which a test still holds a pointer.
template<class T = QWidget>
T *visible(QWidget *root, const QString &name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (T *widget : root->findChildren<T *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

class TestShareIntakeLink : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests, and QtTest skips them if it fails. The fonts have to be
    // loaded before any widget measures its text.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void texts()
    {
        // The linked form wins over the order. Without one the first form is taken, and an empty
        // list gives no id.
        QCOMPARE(initialIntakeFormId(kForms), std::optional<QString>(QStringLiteral("b")));
        QCOMPARE(initialIntakeFormId({kForms[0], kForms[2]}), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(initialIntakeFormId({}), std::nullopt);
        // Questions and answers choose singular or plural separately: 1 and 2 give "1 pregunta · 2
        // respuestas", 0 takes the plural, and no answers get a wording of their own.
        QCOMPARE(intakeFormMetaLabel(form(QStringLiteral("x"), false, false, 1, 2)), QStringLiteral("1 pregunta · 2 respuestas"));
        QCOMPARE(intakeFormMetaLabel(form(QStringLiteral("x"), false, false, 0, 1)), QStringLiteral("0 preguntas · 1 respuesta"));
        QCOMPARE(intakeFormMetaLabel(form(QStringLiteral("x"), false, false, 5, 0)), QStringLiteral("5 preguntas · sin respuestas aún"));
        QCOMPARE(intakeLinkDisplay(QStringLiteral("https://app.halvora.app/?formId=a")), QStringLiteral("app.halvora.app/?formId=a"));
        QCOMPARE(intakeLinkDisplay(QStringLiteral("http://x.y/")), QStringLiteral("x.y/"));
        QCOMPARE(shareIntakeLinkActionText(ShareIntakeLinkAction::whatsapp), QStringLiteral("ShareIntakeLinkAction.whatsapp"));
        // The blank in the id is there to test the encoding. It must become %20, because a plus
        // sign in a mailto link would be shown as a plus and not as a blank.
        const QString link = QStringLiteral("https://app.halvora.app/?formId=a b");
        const QByteArray text = QUrl::toPercentEncoding(intakeAdmissionShareText(link));
        QVERIFY(text.contains("%20") && !text.contains('+'));
        QCOMPARE(intakeEmailUri(link).toEncoded(),
                 QByteArray("mailto:?subject=Formulario%20de%20admisi%C3%B3n&body=") + text);
        QCOMPARE(intakeWhatsAppUri(link).toEncoded(), QByteArray("https://wa.me/?text=") + text);
        QVERIFY(intakeAdmissionShareText(link).startsWith(QStringLiteral("Se solicita completar el siguiente formulario")));
        QVERIFY(intakeAdmissionShareText(link).endsWith(QStringLiteral("para continuar: ") + link));
    }

    void compactSheetPreselectsAndAsksBeforeAKidsForm()
    {
        NuevoPacienteRig rig;
        // The sidebar flag and the window size are set before opening. This narrow setup gives a
        // ShareIntakeLinkSheet, the wide one with a sidebar a ShareIntakeLinkDialog. Both carry
        // the same object name, so the type in the lookup tells them apart.
        rig.scope->setHasSidebar(false);
        rig.app.window.resize(420, 860);
        std::optional<ShareIntakeLinkResult> result;
        bool done = false;
        // The lambda is kept in a variable because its coroutine reads the captures through the
        // lambda object after every suspension; a temporary would be gone by then. The result is
        // stored before done is set, so waiting for done is enough.
        auto run = [&]() -> core::Task<> {
            result = co_await showShareIntakeLinkSheet(rig.app.navigator, kForms, ShareIntakeLinkAction::copy);
            done = true;
        };
        core::spawn(run(), "test.sheet");
        QVERIFY(spinUntil([&] { return visible<ShareIntakeLinkSheet>(&rig.app.window, "share-intake-sheet"); }));
        auto *sheet = visible<ShareIntakeLinkSheet>(&rig.app.window, "share-intake-sheet");
        QCOMPARE(sheet->chosenId(), std::optional<QString>(QStringLiteral("b")));
        // First action copy: "Copiar" is the primary button.
        QCOMPARE(visible<AppButton>(sheet, "share-intake-copy")->params().variant, AppButtonVariant::primary);
        QCOMPARE(visible<AppButton>(sheet, "share-intake-share")->params().variant, AppButtonVariant::secondary);
        // The kids' form: declined keeps the choice, accepted takes it.
        QVERIFY(visible<TapSurface>(sheet, "share-intake-form-k")->tap());
        QVERIFY(spinUntil([&] { return visible(&rig.app.window, "kid-form-choose-other"); }));
        QVERIFY(visible<TapSurface>(&rig.app.window, "kid-form-choose-other")->tap());
        // The question has to be gone and the loop settled before the choice is compared, or a
        // late change to "k" would go unnoticed.
        QVERIFY(spinUntil([&] { return !visible(&rig.app.window, "kid-form-choose-other"); }));
        NuevoPacienteRig::settle();
        QCOMPARE(sheet->chosenId(), std::optional<QString>(QStringLiteral("b")));
        QVERIFY(visible<TapSurface>(sheet, "share-intake-form-k")->tap());
        QVERIFY(spinUntil([&] { return visible(&rig.app.window, "kid-form-confirm"); }));
        QVERIFY(visible<TapSurface>(&rig.app.window, "kid-form-confirm")->tap());
        // The choice is made after the confirmation has closed, hence the wait. The link shown
        // must follow it.
        QVERIFY(spinUntil([&] { return sheet->chosenId() == std::optional<QString>(QStringLiteral("k")); }));
        QCOMPARE(visible<TextLine>(sheet, "share-intake-link")->text(), AppConfig::intakeFormUrl(QStringLiteral("k")));
        // The sheet was opened with copy as its first action, but the result carries the action
        // that was tapped, together with the link of the form chosen last.
        QVERIFY(visible<TapSurface>(sheet, "share-intake-share")->tap());
        QVERIFY(spinUntil([&] { return done; }));
        QCOMPARE(result, std::optional<ShareIntakeLinkResult>(
                             ShareIntakeLinkResult{ShareIntakeLinkAction::share, AppConfig::intakeFormUrl(QStringLiteral("k"))}));
    }

    void desktopDialogIgnoresClicksWhileAConfirmationIsOpen()
    {
        NuevoPacienteRig rig;
        rig.scope->setHasSidebar(true);
        rig.app.window.resize(1280, 860);
        std::optional<ShareIntakeLinkResult> result;
        bool done = false;
        auto run = [&]() -> core::Task<> {
            result = co_await showShareIntakeLinkSheet(rig.app.navigator, kForms, ShareIntakeLinkAction::share);
            done = true;
        };
        core::spawn(run(), "test.dialog");
        QVERIFY(spinUntil([&] { return visible<ShareIntakeLinkDialog>(&rig.app.window, "share-intake-sheet"); }));
        auto *dialog = visible<ShareIntakeLinkDialog>(&rig.app.window, "share-intake-sheet");
        QCOMPARE(dialog->chosenId(), std::optional<QString>(QStringLiteral("b")));
        QVERIFY(visible<TapSurface>(dialog, "share-intake-form-k")->tap());
        QVERIFY(spinUntil([&] { return visible(&rig.app.window, "kid-form-desktop-dialog"); }));
        // While the question is open the asked id is held apart from the chosen one, which is
        // still "b".
        QCOMPARE(dialog->_pendingId, std::optional<QString>(QStringLiteral("k")));
        // Another form while the question is open: nothing.
        runSync(dialog->choose(QStringLiteral("a")));
        QCOMPARE(dialog->chosenId(), std::optional<QString>(QStringLiteral("b")));
        QVERIFY(visible<TapSurface>(&rig.app.window, "kid-form-choose-other")->tap());
        // Waits for the pending id to clear and not just for the question to vanish, as the dialog
        // ignores other choices until then.
        QVERIFY(spinUntil([&] { return !dialog->_pendingId.has_value(); }));
        QCOMPARE(dialog->chosenId(), std::optional<QString>(QStringLiteral("b")));
        // "a" isn't a form for kids, so the tap takes effect at once, without a question and
        // without a wait.
        QVERIFY(visible<TapSurface>(dialog, "share-intake-form-a")->tap());
        QCOMPARE(dialog->chosenId(), std::optional<QString>(QStringLiteral("a")));
        QVERIFY(visible<TapSurface>(dialog, "share-intake-whatsapp")->tap());
        QVERIFY(spinUntil([&] { return done; }));
        QCOMPARE(result, std::optional<ShareIntakeLinkResult>(
                             ShareIntakeLinkResult{ShareIntakeLinkAction::whatsapp, AppConfig::intakeFormUrl(QStringLiteral("a"))}));
    }

    void sendingFallsBackToTheCopy()
    {
        // The steps below share one rig, so its records add up: the clipboard holds 1 entry after
        // the copy, 2 after the share, still 2 after the e-mail and 3 after the refused WhatsApp
        // link.
        NuevoPacienteRig rig;
        const QString link = AppConfig::intakeFormUrl(QStringLiteral("a"));
        QStringList notices;
        std::function<void(const QString &)> onCopied = [&](const QString &text) { notices.append(text); };
        runSync(sendIntakeLink({ShareIntakeLinkAction::copy, link}, onCopied));
        QCOMPARE(rig.clipboard->copied, QStringList{link});
        QCOMPARE(notices, QStringList{QStringLiteral("Link copiado")});
        // The share sheet answers false on desktop systems: copied instead, with the message offered first.
        runSync(sendIntakeLink({ShareIntakeLinkAction::share, link}, onCopied));
        // The share sheet receives the whole message, not the bare link, and it is asked once
        // before the fallback copies.
        QCOMPARE(rig.share->shared.size(), 1);
        QCOMPARE(rig.share->shared[0].first, intakeAdmissionShareText(link));
        QCOMPARE(rig.clipboard->copied.size(), 2);
        // WhatsApp and e-mail open their URIs; a refusal copies.
        runSync(sendIntakeLink({ShareIntakeLinkAction::email, link}, onCopied));
        QCOMPARE(rig.app.launcher->opened.last(), intakeEmailUri(link));
        // The launcher accepted the e-mail address, so nothing more may be copied.
        QCOMPARE(rig.clipboard->copied.size(), 2);
        // From here on the launcher refuses. The address is still recorded as tried, and then the
        // link is copied. The callback is empty in this call, so the copy must work without one.
        rig.app.launcher->answer = false;
        runSync(sendIntakeLink({ShareIntakeLinkAction::whatsapp, link}, {}));
        QCOMPARE(rig.app.launcher->opened.last(), intakeWhatsAppUri(link));
        QCOMPARE(rig.clipboard->copied.last(), link);
        QCOMPARE(notices.size(), 2); // no notice without a callback
        // No forms: nothing opens.
        runSync(shareOrCopyIntakeLink(rig.app.navigator, {}, ShareIntakeLinkAction::share, onCopied));
        // The call has to finish by itself on an empty list, with no sheet left waiting for a
        // choice.
        QVERIFY(!visible(&rig.app.window, "share-intake-sheet"));
    }
};

QTEST_MAIN(TestShareIntakeLink)
#include "test_share_intake_link.moc"
