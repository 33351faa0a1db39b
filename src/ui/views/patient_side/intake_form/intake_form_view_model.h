#pragma once

#include "app_export.h"
#include "core/base_view_model.h"
#include "models/shared/pregunta_admision.h"
#include "models/shared/respuesta_pregunta_dto.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class BookingFlowService;

namespace core {
class NavigationService;
}

// The intake's second step: the patient's own data, how they want to be
// seen and the therapist's questions. Every edit is written into the booking
// flow at once (the page says it is saved as you go), so going back and
// returning keeps it, and kept on this computer for the signed-in account, so
// closing the program keeps it too; "Continuar" checks the entries and opens
// the slot page.
class APP_EXPORT IntakeFormViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString requiredText() { return QStringLiteral("Esta pregunta es obligatoria."); }

    explicit IntakeFormViewModel(bool preview = false, QObject *parent = nullptr);

    bool preview() const { return _preview; }
    int currentStep() const { return 2; }
    int totalSteps() const { return 4; }
    QString patientName() const { return _patientName; }
    QString patientSurname() const { return _patientSurname; }
    std::optional<QString> patientPhone() const { return _patientPhone; }
    std::optional<QString> patientEmail() const { return _patientEmail; }
    QStringList modalityOptions() const
    {
        return {QStringLiteral("Online"), QStringLiteral("Presencial"), QStringLiteral("Me da igual")};
    }
    QString modality() const { return _modality; }
    // The longest of the form's own failures: its failure line keeps this
    // much room.
    static QString requiredQuestionsText() { return QStringLiteral("Completá las preguntas obligatorias."); }
    std::optional<QString> formError() const { return _formError; }
    std::optional<QString> questionError(const models::PreguntaAdmision &question) const;

    QList<models::PreguntaAdmision> preguntas() const;
    std::optional<models::RespuestaPreguntaDto> answerFor(const models::PreguntaAdmision &question) const;
    int answeredCount() const;
    // Whether the answers survive closing the program (else the page says
    // they are kept only while the window is open).
    bool answersOutliveTheWindow() const;
    // "Se guarda automáticamente", or what this computer keeps instead.
    QString keepingNote() const;
    double answeredFraction() const;
    QString previewTitle() const;
    // The form's name, else empty.
    QString formName() const;
    QString formDescription() const;
    QString therapistName() const;
    QString therapistFirstName() const;

    static QString keyOf(const models::PreguntaAdmision &question);
    static bool isEmptyAnswer(const std::optional<models::RespuestaPreguntaDto> &answer);

    void load();
    void setPatientName(const QString &text);
    void setPatientSurname(const QString &text);
    void setPatientPhone(const QString &text);
    void setPatientEmail(const QString &text);
    void setModality(const QString &option);
    void setAnswer(const models::RespuestaPreguntaDto &answer);
    bool validate();
    void next();
    void goBack();

signals:
    // "Continuar" found entries to fix; the page brings the first to the
    // person's eyes.
    void entriesRefused();

private:
    // Writes what `next` would write, so nothing typed is lost on the way back.
    void _saveDraft();

    BookingFlowService &_flow;
    core::NavigationService &_navigation;
    bool _preview;
    QString _patientName;
    QString _patientSurname;
    std::optional<QString> _patientPhone;
    std::optional<QString> _patientEmail;
    QString _modality = QStringLiteral("Online");
    QList<QPair<QString, models::RespuestaPreguntaDto>> _answers;
    QHash<QString, QString> _questionErrors;
    std::optional<QString> _formError;
};
