/*
 * Shows a patient whose intake form is still to be filled in a short message and two buttons, one
 * into the intake and one out of the session. The widget keeps no state of its own: the
 * therapist's name comes from the booking flow service, and each button looks up its services when
 * pressed and spawns a coroutine that does the waiting.
 */
#include "ui/views/client_pending_intake/client_pending_intake_stand_in.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/auth_service.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

namespace {

// Awaits the page's task and drops its QVariant, which gives the Task<> that is spawned. The task
// is taken by value so that this coroutine's frame owns it until the page closes.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

// The login page is shown only after the logout has finished; if the logout throws, the navigation
// is not reached. The coroutine holds the two services and nothing of the widget, so clearing the
// stack can destroy the page while it runs.
core::Task<> signOut(AuthService *auth, core::NavigationService *navigation)
{
    co_await auth->logout();
    navigation->clearStackAndShow(QString::fromLatin1(Routes::loginView));
}

} // namespace

ClientPendingIntakeStandIn::ClientPendingIntakeStandIn(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("client-pending-intake-view"));
    BookingFlowService &flow = core::locator().get<BookingFlowService>();
    auto *overline = new TextLine(QStringLiteral("Halvora"), AppTextStyles::overline(), PaletteRole::primary);
    overline->setUpperCase(true);
    auto *title = new TextLine(QStringLiteral("Tu formulario está pendiente"), AppTextStyles::displayLg());
    title->setHeading(true);
    // The name is read once, while the page is built, so a later change in the flow does not reach
    // this text.
    auto *text = new TextLine(flow.therapistFirstName()
                                  + QStringLiteral(" te pide completar el formulario de admisión antes de tu primer turno."),
                              AppTextStyles::bodyMd(), PaletteRole::textMuted);
    auto *start = new AppButton(AppButton::Params{.label = QStringLiteral("Completar formulario"),
                                                  .onPressed =
                                                      [] {
                                                          BookingFlowService &flow = core::locator().get<BookingFlowService>();
                                                          // Both marks are cleared before the navigation
                                                          // starts, so a choice left over from an earlier
                                                          // booking does not carry into this intake.
                                                          flow.bookingAnother = false;
                                                          flow.rescheduleTarget.reset();
                                                          NavigatorStateExtension navigator(
                                                              core::locator().get<core::NavigationService>());
                                                          core::spawn(untilThePageCloses(navigator.navigateToIntakeWelcomeView()),
                                                                      "ClientPendingIntakeStandIn.start");
                                                      },
                                                  .fullWidth = true});
    start->setObjectName(QStringLiteral("pending-intake-start"));
    auto *logout = new AppButton(AppButton::Params{.label = QStringLiteral("Cerrar sesión"),
                                                   .onPressed =
                                                       [] {
                                                           core::spawn(signOut(&core::locator().get<AuthService>(),
                                                                               &core::locator().get<core::NavigationService>()),
                                                                       "ClientPendingIntakeStandIn.logout");
                                                       },
                                                   .variant = AppButtonVariant::text,
                                                   .fullWidth = true});
    auto *screen = new AppScreen(AppScreen::Params{.children = {overline, title, text, start, logout}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
}
