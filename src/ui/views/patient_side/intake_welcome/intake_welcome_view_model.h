#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/shared/formulario_admision.h"
#include "models/shared/professional_dto.h"
#include "ui/views/patient_side/intake_welcome/intake_step.h"

#include <QList>
#include <QString>

#include <optional>

class BookingApiService;
class BookingFlowService;

namespace core {
class NavigationService;
}

// The intake's first page: who the therapist is, the three steps, the consent
// text and "Comenzar". It loads the therapist and the form of the link the
// patient opened, or, without a link, those of the signed-in therapist (their
// own run of the intake).
class APP_EXPORT IntakeWelcomeViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }

    explicit IntakeWelcomeViewModel(bool preview = false, QObject *parent = nullptr);

    bool preview() const { return _preview; }
    QString therapistInitials() const { return _therapistInitials; }
    QString therapistName() const { return _therapistName; }
    QString therapistFirstName() const { return _therapistFirstName; }
    QString specialty() const { return _specialty; }
    std::optional<models::FormularioAdmision> form() const { return _form; }
    bool consentsToCare() const { return _consentsToCare; }
    QList<IntakeStep> steps() const;
    QString previewTitle() const;
    // Loading ended with an error (shown as "No se pudo cargar la agenda.").
    bool loadFailed() const;

    core::Task<> load();
    void setConsentsToCare(bool value);
    // Opens the intake form (same preview value) once the form is known.
    void start();
    void goBack();
    // The product's privacy page in the external browser.
    void openPrivacyPage();

private:
    core::Task<> _fetch();
    core::Task<> _restoreAnswers();
    void _applyTherapist(const models::ProfessionalDto &professional);

    BookingApiService &_booking;
    BookingFlowService &_flow;
    core::NavigationService &_navigation;
    bool _preview;
    QString _therapistInitials = QStringLiteral("AM");
    QString _therapistName = QStringLiteral("Terapeuta");
    QString _therapistFirstName = QStringLiteral("Terapeuta");
    QString _specialty = QStringLiteral("Consulta");
    std::optional<models::FormularioAdmision> _form;
    bool _consentsToCare = false;
};
