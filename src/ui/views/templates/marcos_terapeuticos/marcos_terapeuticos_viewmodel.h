#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "ui/views/templates/template_list_view_model.h"

#include <QString>

#include <cstddef>
#include <optional>

class MarcosTerapeuticosApiService;

// Which framework the desktop detail shows: an own one by id, a standard one
// by approach index, or neither for a new framework.
struct APP_EXPORT MarcoSeleccion {
    std::optional<QString> propio;
    std::optional<int> estandar;

    static const MarcoSeleccion &nuevo();
    bool esNuevo() const { return !propio && !estandar; }
    // "nuevo", "estandar:<index>" or "propio:<id>".
    QString toString() const;

    friend bool operator==(const MarcoSeleccion &, const MarcoSeleccion &) = default;
};

APP_EXPORT std::size_t qHash(const MarcoSeleccion &seleccion, std::size_t seed = 0) noexcept;

// The "Marcos terapéuticos" screen: the therapist's own frameworks and the
// standard ones, as every list of the templates area shows them.
class APP_EXPORT MarcosTerapeuticosViewModel : public TemplateListViewModel
{
    Q_OBJECT

public:
    explicit MarcosTerapeuticosViewModel(QObject *parent = nullptr);

    const models::MarcosTerapeuticosResumenDto &resumen() const { return _resumen; }
    std::optional<MarcoSeleccion> seleccion() const;
    // An own framework's instructions as one short line: runs of white space
    // made one blank, and past 48 characters the first 45 and "…".
    static QString resumenDe(const QString &instrucciones);

    core::Task<> seleccionar(MarcoSeleccion seleccion);
    core::Task<> seleccionarNuevo();
    core::Task<> seleccionarPropio(QString id);
    core::Task<> seleccionarEstandar(int enfoque);

    // Compact: the editor as a page of its own; the list reloads when it closes.
    core::Task<> openPropio(QString id);
    core::Task<> openEstandar(int enfoque);

    // The embedded editor changed which standard item is the default.
    void alCambiarPredeterminado();

private:
    core::Task<> _fetch() override;
    QList<QString> _idsPropios() const override;
    QList<Estandar> _estandares() const override;
    core::Task<> _navegarAlEditor(std::optional<QString> id, std::optional<int> enfoque) override;

    MarcosTerapeuticosApiService &_api;
    models::MarcosTerapeuticosResumenDto _resumen;
};
