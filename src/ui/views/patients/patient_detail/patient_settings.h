#pragma once

#include "app_export.h"
#include "models/shared/paciente_lista_dto.h"

#include <QString>

#include <optional>

struct PacienteUpdate;

// The patient's configuration as the therapist edits it on the record:
// contact, session terms, reminders, the note style or own template, and the
// framework. Filled from the stored patient; a save sends updateFor.
struct APP_EXPORT PatientSettings {
    QString telefono;
    QString email;
    std::optional<int> duracionSesionMinutos;
    std::optional<double> precioSesion;
    // The price as typed does not read as one: it is never sent as something else.
    bool precioInvalido = false;
    bool whatsAppRecordatoriosOptOut = false;
    int estiloNota = 0;
    std::optional<QString> plantillaNotaId;
    std::optional<QString> marcoTerapeuticoId;
    std::optional<int> enfoqueTerapeutico;

    static PatientSettings of(const models::PacienteListaDto &paciente);

    // The price as typed, in the therapist's notation ("2.500", "1.234,50");
    // an empty field clears it.
    void setPrecioTexto(const QString &text);
    // A standard style replaces an own template.
    void selectEstilo(int estilo);
    // An own framework replaces a standard approach.
    void selectMarco(std::optional<int> enfoque, std::optional<QString> marcoId);

    // Whether these values say anything other than `stored` (the record as
    // the server has it): a contact typed, a price, a choice made and not saved.
    bool differsFrom(const PatientSettings &stored) const;

    // The update a save sends for the given names: blank contact fields as
    // none, and the template and framework with their clearing flags.
    PacienteUpdate updateFor(const QString &nombre, const QString &apellido) const;
};
