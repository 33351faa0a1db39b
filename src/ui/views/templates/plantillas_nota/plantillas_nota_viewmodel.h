#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/templates/plantillas_nota_resumen_dto.h"
#include "ui/views/templates/template_list_view_model.h"

#include <QString>

#include <cstddef>
#include <optional>

class PlantillasNotaApiService;

// Which template the desktop detail shows: an own one by id, a standard one
// by style, or neither for a new template.
struct APP_EXPORT PlantillaSeleccion {
    std::optional<QString> propia;
    std::optional<int> estandar;

    static const PlantillaSeleccion &nueva();
    bool esNueva() const { return !propia && !estandar; }
    // "nueva", "estandar:<code>" or "propia:<id>".
    QString toString() const;

    friend bool operator==(const PlantillaSeleccion &, const PlantillaSeleccion &) = default;
};

APP_EXPORT std::size_t qHash(const PlantillaSeleccion &seleccion, std::size_t seed = 0) noexcept;

// The "Plantillas de nota" screen: the therapist's own note templates and the
// standard ones, as every list of the templates area shows them.
class APP_EXPORT PlantillasNotaViewModel : public TemplateListViewModel
{
    Q_OBJECT

public:
    explicit PlantillasNotaViewModel(QObject *parent = nullptr);

    const models::PlantillasNotaResumenDto &resumen() const { return _resumen; }
    std::optional<PlantillaSeleccion> seleccion() const;

    core::Task<> seleccionar(PlantillaSeleccion seleccion);
    core::Task<> seleccionarNueva();
    core::Task<> seleccionarPropia(QString id);
    core::Task<> seleccionarEstandar(int estilo);

    // Compact: the editor as a page of its own; the list reloads when it closes.
    core::Task<> openPropia(QString id);
    core::Task<> openEstandar(int estilo);

    // The embedded editor changed which standard item is the default.
    void alCambiarPredeterminada();

private:
    core::Task<> _fetch() override;
    QList<QString> _idsPropios() const override;
    QList<Estandar> _estandares() const override;
    core::Task<> _navegarAlEditor(std::optional<QString> id, std::optional<int> estilo) override;

    PlantillasNotaApiService &_api;
    models::PlantillasNotaResumenDto _resumen;
};
