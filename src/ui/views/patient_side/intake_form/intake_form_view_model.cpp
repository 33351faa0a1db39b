/*
 * Backs the intake page with a working copy of the patient fields held by the shared booking flow.
 * load() fills the copy, each setter changes one field and calls _saveDraft(), which writes the
 * whole copy back, and next() validates before it opens the slot page. Since a save overwrites all
 * the copied fields at once, load() has to run before the first edit, or the defaults here would
 * replace what the flow holds. The form and the professional are not copied but read from the flow
 * on demand.
 */
#include "ui/views/patient_side/intake_form/intake_form_view_model.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/patient_side/booking_flow_service.h"

namespace {

// Awaits the page and drops its QVariant, which gives next() a task without a result to spawn. The
// task is taken by value so that the coroutine's own frame keeps it alive while the page is open.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

IntakeFormViewModel::IntakeFormViewModel(bool preview, QObject *parent)
    : core::BaseViewModel(parent),
      _flow(core::locator().get<BookingFlowService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _preview(preview)
{
}

// Falls back to the question's text when the id is missing or empty, so two such questions with
// the same text share one answer and one error.
QString IntakeFormViewModel::keyOf(const models::PreguntaAdmision &question)
{
    return question.id() && !question.id()->isEmpty() ? *question.id() : question.pregunta();
}

// Blank text counts as no answer: "  " without valores is empty, while a single entry in valores
// is enough to make it answered.
bool IntakeFormViewModel::isEmptyAnswer(const std::optional<models::RespuestaPreguntaDto> &answer)
{
    if (!answer)
        return true;
    return answer->texto().value_or(QString()).trimmed().isEmpty() && answer->valores().isEmpty();
}

QList<models::PreguntaAdmision> IntakeFormViewModel::preguntas() const
{
    return _flow.form ? _flow.form->preguntas() : QList<models::PreguntaAdmision>();
}

std::optional<models::RespuestaPreguntaDto> IntakeFormViewModel::answerFor(const models::PreguntaAdmision &question) const
{
    const QString key = keyOf(question);
    for (const auto &entry : _answers)
        if (entry.first == key)
            return entry.second;
    return std::nullopt;
}

std::optional<QString> IntakeFormViewModel::questionError(const models::PreguntaAdmision &question) const
{
    const auto found = _questionErrors.constFind(keyOf(question));
    return found == _questionErrors.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

bool IntakeFormViewModel::answersOutliveTheWindow() const
{
    return _flow.intakeDraftOutlivesTheWindow();
}

QString IntakeFormViewModel::keepingNote() const
{
    return _flow.intakeDraftKeepingText(QStringLiteral("Se guarda automáticamente"));
}

int IntakeFormViewModel::answeredCount() const
{
    // Counts over the form's questions rather than over _answers, so a stored answer that matches
    // no question adds nothing and answeredFraction() stays between 0 and 1.
    int count = 0;
    for (const auto &question : preguntas())
        count += isEmptyAnswer(answerFor(question)) ? 0 : 1;
    return count;
}

double IntakeFormViewModel::answeredFraction() const
{
    const qsizetype total = preguntas().size();
    // A form without questions gives 0 instead of a division by zero; 3 answered out of 4 give
    // 0.75.
    return total == 0 ? 0.0 : double(answeredCount()) / double(total);
}

QString IntakeFormViewModel::formName() const
{
    return _flow.form ? _flow.form->nombre().trimmed() : QString();
}

QString IntakeFormViewModel::formDescription() const
{
    return _flow.form ? _flow.form->descripcion().trimmed() : QString();
}

QString IntakeFormViewModel::previewTitle() const
{
    const QString name = formName();
    return name.isEmpty() ? QStringLiteral("Vista Previa") : QStringLiteral("Vista Previa: ") + name;
}

QString IntakeFormViewModel::therapistName() const
{
    if (_flow.professional) {
        const auto &display = _flow.professional->displayName();
        if (display && !display->isEmpty())
            return *display;
        if (!_flow.professional->name().isEmpty())
            return _flow.professional->name();
    }
    return QStringLiteral("Terapeuta");
}

QString IntakeFormViewModel::therapistFirstName() const
{
    return _flow.therapistFirstName();
}

void IntakeFormViewModel::load()
{
    _patientName = _flow.patientName;
    _patientSurname = _flow.patientSurname;
    _patientPhone = _flow.patientPhone;
    _patientEmail = _flow.patientEmail;
    _modality = _flow.modality;
    _answers = _flow.answers;
    notifyListeners();
}

void IntakeFormViewModel::setPatientName(const QString &text)
{
    _patientName = text;
    _saveDraft();
}

void IntakeFormViewModel::setPatientSurname(const QString &text)
{
    _patientSurname = text;
    _saveDraft();
}

void IntakeFormViewModel::setPatientPhone(const QString &text)
{
    // Whitespace alone is stored as no phone. The name setters differ: they keep the raw text and
    // leave the trimming to _saveDraft().
    _patientPhone = trimmedOrNone(text);
    _saveDraft();
}

void IntakeFormViewModel::setPatientEmail(const QString &text)
{
    _patientEmail = trimmedOrNone(text);
    _saveDraft();
}

void IntakeFormViewModel::setModality(const QString &option)
{
    _modality = option;
    _saveDraft();
    notifyListeners();
}

void IntakeFormViewModel::setAnswer(const models::RespuestaPreguntaDto &answer)
{
    // This id has to equal keyOf() of the question, or answerFor() will not find the answer. A
    // later answer under the same key replaces the earlier one in its place instead of adding an
    // entry.
    const QString key = answer.preguntaId();
    bool replaced = false;
    for (auto &entry : _answers) {
        if (entry.first == key) {
            entry.second = answer;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        _answers.append({key, answer});
    _questionErrors.remove(key);
    // The form's failure line goes with any new answer, while other questions keep their errors
    // until they are answered or validate() runs again.
    _formError.reset();
    _saveDraft();
    notifyListeners();
}

// Checks the name, then the modality, then the required questions. A failure in either of the
// first two returns at once, so questions are marked only when both are filled in. Each path
// notifies, because the old errors have already been cleared.
bool IntakeFormViewModel::validate()
{
    _questionErrors.clear();
    _formError.reset();
    if (_patientName.trimmed().isEmpty()) {
        _formError = QStringLiteral("Indicá tu nombre.");
        notifyListeners();
        return false;
    }
    if (_modality.isEmpty()) {
        _formError = QStringLiteral("Elegí cómo preferís atenderte.");
        notifyListeners();
        return false;
    }
    for (const auto &question : preguntas())
        if (question.obligatoria() && isEmptyAnswer(answerFor(question)))
            _questionErrors.insert(keyOf(question), requiredText());
    if (!_questionErrors.isEmpty())
        _formError = requiredQuestionsText();
    notifyListeners();
    return _questionErrors.isEmpty();
}

void IntakeFormViewModel::next()
{
    if (!validate()) {
        emit entriesRefused();
        return;
    }
    _saveDraft();
    NavigatorStateExtension navigator(_navigation);
    core::spawn(untilThePageCloses(navigator.navigateToIntakeScheduleView()), "IntakeFormViewModel.next");
}

void IntakeFormViewModel::goBack()
{
    _navigation.backFrom(this);
}

void IntakeFormViewModel::_saveDraft()
{
    // The flow is filled before keepIntakeDraft() is called, since that call is handed no values.
    // A preview still updates the flow itself and skips only the keeping.
    _flow.setPatientName(_patientName.trimmed(), _patientSurname.trimmed());
    _flow.patientPhone = _patientPhone;
    _flow.patientEmail = _patientEmail;
    _flow.modality = _modality;
    _flow.answers = _answers;
    // A preview is the therapist trying the form: nothing of it is kept.
    if (!_preview)
        _flow.keepIntakeDraft();
}

#include "moc_intake_form_view_model.cpp"
