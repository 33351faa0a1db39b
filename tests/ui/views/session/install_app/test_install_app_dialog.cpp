/*
 * Shows the install-app dialog through the real dialog service in a plain window, with a fake
 * launcher that records links instead of opening them. Each test builds a Shown, which returns
 * once the dialog exists, then taps its parts by object name. The outcome of the show call stays
 * in result, which tells a dialog still open from one that has answered.
 */
#include "ui/views/session/install_app/install_app_dialog.h"

#include "config/app_config.h"
#include "config/app_settings.h"
#include "core/dialog_service.h"
#include "core/overlay_host.h"
#include "fakes/fake_url_launcher.h"
#include "support/run_sync.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QTest>

using testing_support::spinUntil;
using testing_support::start;

namespace {

// Sets up the window, overlay host and dialog service, then opens the dialog. The host must be
// attached and the builder registered before the dialog is requested.
struct Shown {
    Shown()
    {
        window.resize(900, 700);
        host = new core::OverlayHost(&window);
        // The window has no layout that would size the host, so it gets the window's rectangle by
        // hand.
        host->setGeometry(window.rect());
        dialogs.attach(host);
        // The builder captures this and hands over the launcher member, so the links a test opens
        // end up in the list it reads.
        dialogs.registerCustomDialogBuilders(
            {{int(DialogType::installApp),
              [this](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                  return new InstallAppDialog(request, std::move(completer),
                                              std::make_unique<InstallAppDialogModel>(launcher));
              }}});
        window.show();
        // Only starts the call, which ends when the dialog is answered; waiting for its end here
        // would block the test.
        result = start(dialogs.showCustomDialog(int(DialogType::installApp), core::DialogRequest{}));
        QVERIFY(spinUntil([&] { return dialog() != nullptr; }));
    }

    InstallAppDialog *dialog() const { return window.findChild<InstallAppDialog *>(); }
    template<typename T>
    T *part(const char *name) const
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }

    // Declared first and so destroyed last, which keeps the host alive while the dialog service
    // goes away.
    QWidget window;
    core::OverlayHost *host = nullptr;
    core::DialogService dialogs;
    FakeUrlLauncher launcher;
    std::shared_ptr<testing_support::Outcome<std::optional<core::DialogResponse>>> result;
};

} // namespace

class TestInstallAppDialog : public QObject
{
    Q_OBJECT

private slots:
    void itsTexts()
    {
        Shown shown;
        QCOMPARE(shown.part<TextLine>("install-app-title")->text(), QStringLiteral("Usá la app móvil"));
        QCOMPARE(shown.part<TextLine>("install-app-text")->text(),
                 QStringLiteral("Las cuentas de profesionales solo pueden usarse en la aplicación móvil de Halvora. "
                                "Descargala desde la tienda de tu dispositivo."));
        QCOMPARE(shown.part<AppButton>("install-app-app-store")->params().label,
                 QStringLiteral("Descargar en App Store"));
        QCOMPARE(shown.part<AppButton>("install-app-google-play")->params().label,
                 QStringLiteral("Disponible en Google Play"));
        QCOMPARE(shown.part<TextLink>("install-app-close")->text(), QStringLiteral("Cerrar"));
    }

    void storeButtonsOpenTheirPagesAndLeaveTheDialogOpen()
    {
        Shown shown;
        shown.launcher.answer = false; // nothing can open it: still nothing shown
        QVERIFY(shown.part<AppButton>("install-app-app-store")->tap());
        QVERIFY(shown.part<AppButton>("install-app-google-play")->tap());
        QCoreApplication::processEvents();
        // Compares order and number as well: App Store first, then Google Play, one entry per tap.
        // The launcher records a link even when it answers false.
        QCOMPARE(shown.launcher.opened,
                 (QList<QUrl>{QUrl(AppConfig::appStoreUrlForLocale()), QUrl(AppSettings::current().googlePlayUrl)}));
        // Opening a store isn't an answer to the dialog, so the show call has to be still pending.
        QVERIFY(!shown.result->done);
        QVERIFY(shown.dialog());
    }

    void closingAnswersNotConfirmed()
    {
        Shown shown;
        QVERIFY(shown.part<TextLink>("install-app-close")->tap());
        QVERIFY(spinUntil([&] { return shown.result->done; }));
        // The value may be read only once done is set. Closing by the link gives a real response
        // with confirmed false, not an empty optional.
        QVERIFY(shown.result->value->has_value());
        QVERIFY(!(*shown.result->value)->confirmed);
    }
};

QTEST_MAIN(TestInstallAppDialog)
#include "test_install_app_dialog.moc"
