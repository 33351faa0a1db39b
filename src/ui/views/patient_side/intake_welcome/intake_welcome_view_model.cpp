/*
 * Gathers the therapist and the intake form for the welcome page and turns them into the texts it
 * shows. Loading takes one of two ways: with an intake target it reuses or requests that target's
 * data, and without one it asks for the signed-in therapist's. Results go both into this object,
 * for the page, and into the shared booking flow service. Setters and loading end in a
 * notification that makes the pages read the state again. As the object can go away during a
 * request, the loading code tests an alive guard after each wait.
 */
#include "ui/views/patient_side/intake_welcome/intake_welcome_view_model.h"

#include "config/app_settings.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "platform/url_launcher.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "text/initials.h"

#include <QUrl>

namespace {

// The form page answers only when it closes; nobody waits for it here.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    // The task is a parameter taken by value, so this coroutine keeps it alive until the page
    // closes. The answer is dropped.
    co_await std::move(page);
}

// Gives nothing for a value that is no object, for a missing key and for a value of another type.
// {"slug": "ana"} yields "ana", while {"slug": null} and {"slug": 5} yield no value.
std::optional<QString> textAt(const core::Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

// The services are kept as references taken from the locator, so they have to outlive this object.
IntakeWelcomeViewModel::IntakeWelcomeViewModel(bool preview, QObject *parent)
    : core::BaseViewModel(parent),
      _booking(core::locator().get<BookingApiService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _preview(preview)
{
}

// Always three entries, which the compact page relies on. Until a form is known the middle one is
// called "Formulario".
QList<IntakeStep> IntakeWelcomeViewModel::steps() const
{
    return {{QStringLiteral("Tus datos"), QStringLiteral("Nombre y forma de contacto")},
            {_form ? _form->nombre() : QStringLiteral("Formulario"), QStringLiteral("Preguntas que preparó tu terapeuta")},
            {QStringLiteral("Horario"), QStringLiteral("Elegís un turno de su agenda")}};
}

// A name made only of blanks counts as none, since it is trimmed first. "  Ingreso " gives "Vista
// Previa: Ingreso".
QString IntakeWelcomeViewModel::previewTitle() const
{
    const QString name = _form ? _form->nombre().trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Vista Previa") : QStringLiteral("Vista Previa: ") + name;
}

bool IntakeWelcomeViewModel::loadFailed() const
{
    // Both parts matter: an error left from an earlier run is not reported while the content is
    // loading again.
    return hasErrorFor(contentKey()) && !busy(contentKey());
}

core::Task<> IntakeWelcomeViewModel::load()
{
    const QString key = contentKey();
    core::Task<> work = _fetch();
    // Runs under the same key that the pages pass to busy() and that loadFailed() asks about.
    // Another key here would cut them off from the loading state.
    co_await runBusy(key, std::move(work));
}

core::Task<> IntakeWelcomeViewModel::_fetch()
{
    // Taken before the first wait. After each one the guard is tested before any member is
    // touched, because this object may be gone by then.
    const core::AliveToken::Guard alive = aliveGuard();
    if (_flow.hasIntakeTarget()) {
        // The flow already holds both, so no request is made, and the answers already in it are
        // not cleared.
        if (_flow.professional && _flow.form) {
            co_await _restoreAnswers();
            if (!alive)
                co_return;
            _form = _flow.form;
            _applyTherapist(*_flow.professional);
            co_return;
        }
        const std::optional<QString> formId = _flow.formId;
        // An empty slug is passed on as no slug at all.
        const std::optional<QString> slug =
            _flow.slug.isEmpty() ? std::nullopt : std::optional<QString>(_flow.slug);
        const models::PublicIntakeContext context = co_await _booking.getIntakeContext(formId, slug);
        if (!alive)
            co_return;
        _flow.professional = context.professional();
        // A response without a slug leaves the one from the flow in place.
        if (!context.professional().slug().isEmpty())
            _flow.slug = context.professional().slug();
        _flow.form = context.formulario();
        // The order matters: clearing after the restore would wipe the answers just brought back.
        _flow.clearAnswers();
        co_await _restoreAnswers();
        if (!alive)
            co_return;
        // Set before _applyTherapist(), because that call notifies and the pages then look at
        // form() to decide whether the start button has an action.
        _form = _flow.form;
        _applyTherapist(context.professional());
        co_return;
    }

    // The therapist's own run, without a link.
    const core::Json me = co_await _booking.staffMe();
    if (!alive)
        co_return;
    // Replaces the earlier slug even when the answer has none. It is then empty and no form is
    // requested below.
    _flow.slug = textAt(me, "slug").value_or(QString());
    const models::PagedResultDto<models::ProfessionalDto> page = co_await _booking.getProfessionals();
    if (!alive)
        co_return;
    // Takes the first professional of the page. With an empty list the default texts stay.
    if (!page.items().isEmpty()) {
        _flow.professional = page.items().first();
        _applyTherapist(page.items().first());
    }
    if (!_flow.slug.isEmpty()) {
        const QString ownSlug = _flow.slug;
        const models::FormularioAdmision form = co_await _booking.getIntakeForm(ownSlug);
        if (!alive)
            co_return;
        _form = form;
        _flow.form = form;
        _flow.clearAnswers();
    }
    // Here the form arrives after _applyTherapist() has notified, so a second notification is
    // needed.
    notifyListeners();
}

// Answers a patient left unsent when the program last closed come back before
// the form can be opened (its fields take their text when they are made).
core::Task<> IntakeWelcomeViewModel::_restoreAnswers()
{
    // A preview leaves stored drafts alone.
    if (_preview)
        co_return;
    co_await _flow.restoreIntakeDraft();
}

void IntakeWelcomeViewModel::_applyTherapist(const models::ProfessionalDto &professional)
{
    const auto &display = professional.displayName();
    // The display name wins if it is present and not empty, otherwise the plain name is used.
    const QString name = display && !display->isEmpty() ? *display : professional.name();
    _therapistName = name;
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    // Everything up to the first blank: "Ana Pérez" has it at 3 and gives "Ana". Without a blank
    // indexOf() returns -1 and the whole name is used.
    _therapistFirstName = blank < 0 ? name : name.left(blank);
    _therapistInitials = ui::initialsOf(name);
    const auto &specialty = professional.specialty();
    _specialty = specialty && !specialty->isEmpty() ? *specialty : QStringLiteral("Consulta");
    // Comes last, so that listeners never see a new name with the old initials or specialty.
    notifyListeners();
}

void IntakeWelcomeViewModel::setConsentsToCare(bool value)
{
    _consentsToCare = value;
    // Notifies even if the value is unchanged, which lets the pages set their box back to the
    // stored state.
    notifyListeners();
}

void IntakeWelcomeViewModel::start()
{
    // Guards direct calls too, not just the button, whose action is empty without a form.
    if (!_form)
        return;
    NavigatorStateExtension navigator(_navigation);
    // Started without waiting, since the task ends only when the form page closes.
    core::spawn(untilThePageCloses(navigator.navigateToIntakeFormView(_preview)), "IntakeWelcomeViewModel.start");
}

void IntakeWelcomeViewModel::goBack()
{
    _navigation.backFrom(this);
}

void IntakeWelcomeViewModel::openPrivacyPage()
{
    // What the browser makes of it is not this page's business.
    core::locator().get<platform::UrlLauncher>().openExternal(QUrl(AppSettings::current().privacyPageUrl()));
}

#include "moc_intake_welcome_view_model.cpp"
