#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/templates/seccion_plantilla_dto.h"
#include "models/templates/seccion_plantilla_nota_dto.h"
#include "ui/views/templates/template_editor_view_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PlantillasNotaApiService;

namespace core {
class SnackbarService;
} // namespace core

// One editable section of a template. Its id comes from one counter for the
// whole process and stays with the section while it moves, so the screens
// keep each section's fields by it.
struct APP_EXPORT SeccionDraft {
    int id = 0;
    QString nombre;
    QString descripcion;
    bool expandida = false;

    static SeccionDraft nueva(QString nombre = {}, QString descripcion = {}, bool expandida = true);
};

// One note template in the template editor: a new one, one of their own, or a
// standard one (read-only: it can be made the default or duplicated into an
// own copy), with its sections.
class APP_EXPORT PlantillaNotaEditorViewModel : public TemplateEditorViewModel
{
    Q_OBJECT

public:
    static constexpr int kMaxSecciones = 10;

    struct Callbacks {
        std::function<void(const QString &id)> alGuardar;
        std::function<void()> alEliminar;
        std::function<void()> alCambiarPredeterminada;
        std::function<void(bool)> alCambiarEdicion;
    };

    PlantillaNotaEditorViewModel(std::optional<QString> plantillaId, std::optional<int> estiloEstandar,
                                 Callbacks callbacks = {}, QObject *parent = nullptr);

    const std::optional<QString> &plantillaId() const { return _itemId; }
    const std::optional<int> &estiloEstandar() const { return _estandar; }
    const QString &cuandoUsarla() const { return _cuandoUsarla; }
    bool predeterminada() const { return _predeterminada; }
    const QList<SeccionDraft> &secciones() const { return _secciones; }

    void setCuando(const QString &text);
    void setPredeterminada(bool value);
    void agregar();
    void eliminarSeccion(int index);
    void mover(int index, int step);
    void reordenar(int from, int to);
    void toggle(int index);
    void setSeccionNombre(int index, const QString &text);
    void setSeccionDescripcion(int index, const QString &text);
    void duplicar();

    core::Task<> usarPredeterminada();

    QList<models::SeccionPlantillaDto> vistaPrevia() const;
    // The title of either preview (the screens show it): the name as typed,
    // else "Vista previa".
    QString tituloVistaPrevia() const;

private:
    core::Task<> _fetch() override;
    std::optional<QString> _faltaParaGuardar() const override;
    core::Task<> _enviar() override;
    // The id of the own template with this name and these sections, as the
    // server's list shows it now; none while it does not show.
    core::Task<std::optional<QString>> _buscarCreada(QString nombre, QList<models::SeccionPlantillaNotaDto> secciones);
    core::Task<> _borrar() override;

    PlantillasNotaApiService &_api;
    core::SnackbarService *_snackbar;
    std::function<void()> _alCambiarPredeterminada;

    QString _cuandoUsarla;
    bool _predeterminada = false;
    QList<SeccionDraft> _secciones;
};
