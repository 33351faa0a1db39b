#pragma once

#include "app_export.h"
#include "models/templates/plantilla_nota_picker_request.h"

#include <QList>
#include <QString>

#include <optional>

namespace models {

// One template a picker offers.
struct APP_EXPORT PlantillaNotaPickerOpcion {
    QString nombre;
    QString detalle;                  // may be empty
    std::optional<int> estilo;        // a standard template's style
    std::optional<QString> plantillaId; // an own template's id
    bool delPaciente = false;
    QString key;                      // "note-style-soap", "note-style-dap" or empty
    int secciones = 0;

    // Selected for this style and own template id (an empty id is an id).
    bool seleccionado(const std::optional<int> &estilo, const std::optional<QString> &plantillaId) const;

    friend bool operator==(const PlantillaNotaPickerOpcion &, const PlantillaNotaPickerOpcion &) = default;
};

// One framework chip: a standard approach or an own framework.
struct APP_EXPORT PlantillaNotaPickerMarcoOpcion {
    QString nombre;
    std::optional<int> enfoque;
    std::optional<QString> marcoId;

    friend bool operator==(const PlantillaNotaPickerMarcoOpcion &, const PlantillaNotaPickerMarcoOpcion &) = default;
};

// The selection of one open picker, shared by the compact and desktop dialogs:
// its options, what is selected, the scope answer, instructions and deep
// analysis. Changes only through the therapist's taps and typing.
class APP_EXPORT PlantillaNotaPickerState
{
public:
    explicit PlantillaNotaPickerState(PlantillaNotaPickerRequest request);

    const PlantillaNotaPickerRequest &request() const { return _request; }
    PlantillaNotaPickerModo modo() const { return _request.modo; }

    const QList<PlantillaNotaPickerOpcion> &opciones() const { return _opciones; }
    // The selected option's index (the first passing the test, else 0); -1 when none.
    int seleccionada() const;
    void elegir(int opcion);

    // Chips appear only with a framework summary, and never on the profile.
    bool muestraMarcos() const;
    const QList<PlantillaNotaPickerMarcoOpcion> &marcos() const { return _marcos; }
    bool marcoSeleccionado(int chip) const;
    void elegirMarco(int chip);

    // "Actual" or "De <name>" on an option; empty for none.
    QString marcaDe(int opcion) const;
    // "actual" or "de <name>" on a chip; empty for none.
    QString sufijoMarco(int chip) const;

    bool muestraAlcance() const;
    bool siempre() const { return _siempre; }
    void setSiempre(bool siempre) { _siempre = siempre; }

    bool muestraIndicaciones() const { return _request.modo == PlantillaNotaPickerModo::regenerar; }
    const QString &indicaciones() const { return _indicaciones; }
    void setIndicaciones(const QString &text) { _indicaciones = text; }
    bool profundo() const { return _profundo; }
    void setProfundo(bool on) { _profundo = on; }

    const std::optional<int> &estilo() const { return _estilo; }
    const std::optional<QString> &plantillaId() const { return _plantillaId; }
    const std::optional<int> &enfoque() const { return _enfoque; }
    const std::optional<QString> &marcoId() const { return _marcoId; }

    // The result of the primary button, from the selection at this moment.
    PlantillaNotaPickerResult confirmar() const;

    // The patient's first name, for texts and marks.
    std::optional<QString> nombre() const { return nombrePropio(_request.nombrePaciente); }

private:
    bool esDelPaciente(const std::optional<int> &estilo, const std::optional<QString> &plantillaId) const;

    PlantillaNotaPickerRequest _request;
    QList<PlantillaNotaPickerOpcion> _opciones;
    QList<PlantillaNotaPickerMarcoOpcion> _marcos;
    std::optional<int> _estilo;
    std::optional<QString> _plantillaId;
    std::optional<int> _enfoque;
    std::optional<QString> _marcoId;
    bool _siempre = false;
    QString _indicaciones;
    bool _profundo = false;
};

} // namespace models
