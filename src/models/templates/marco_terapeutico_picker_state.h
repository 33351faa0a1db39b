#pragma once

#include "app_export.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"

#include <QList>
#include <QString>

#include <optional>

namespace models {

// What the framework picker of a patient starts from.
struct APP_EXPORT MarcoTerapeuticoPickerRequest {
    MarcosTerapeuticosResumenDto marcos;
    std::optional<int> enfoqueActual;
    std::optional<QString> marcoIdActual; // wins over enfoqueActual

    friend bool operator==(const MarcoTerapeuticoPickerRequest &, const MarcoTerapeuticoPickerRequest &) = default;
};

// A chosen framework: neither field for the account's default, else exactly
// one; or a request to manage the frameworks.
struct APP_EXPORT MarcoTerapeuticoPickerResult {
    bool gestionarMarcos = false;
    std::optional<int> enfoqueTerapeutico;
    std::optional<QString> marcoTerapeuticoId;

    friend bool operator==(const MarcoTerapeuticoPickerResult &, const MarcoTerapeuticoPickerResult &) = default;
};

struct APP_EXPORT MarcoTerapeuticoPickerOpcion {
    QString titulo;
    QString subtitulo;
    std::optional<int> enfoque;
    std::optional<QString> marcoId;
    bool perfil = false;

    bool seleccionado(const std::optional<int> &enfoqueDado, const std::optional<QString> &marcoIdDado) const;
};

// The options and choice of one open framework picker: the profile default
// first, then the own frameworks, then the standard ones.
class APP_EXPORT MarcoTerapeuticoPickerState
{
public:
    explicit MarcoTerapeuticoPickerState(const MarcoTerapeuticoPickerRequest &request);

    const QList<MarcoTerapeuticoPickerOpcion> &opciones() const { return _opciones; }
    // The first option selected by the current choice, else the first option.
    int actual() const;
    bool marcada(int opcion) const;
    void elegir(int opcion);
    // "Usar " and the current option's title.
    QString etiquetaBoton() const;
    MarcoTerapeuticoPickerResult confirmar() const;

private:
    QList<MarcoTerapeuticoPickerOpcion> _opciones;
    std::optional<int> _enfoque;
    std::optional<QString> _marcoId;
};

// The label of a patient's or note's framework: the own framework's name ("Marco
// propio" when the summary lacks it), "Usar el de mi perfil" without either
// value, else the standard framework's name or the approach's fixed label.
APP_EXPORT QString etiquetaMarco(const std::optional<int> &enfoque, const std::optional<QString> &marcoId,
                                 const MarcosTerapeuticosResumenDto &marcos);

} // namespace models
