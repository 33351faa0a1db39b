#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// What the two list screens of the templates area (therapeutic frameworks and
// note templates) share: the therapist's own items and the standard ones. On
// the desktop the list keeps a selection whose editor is embedded beside it,
// follows that editor's unsaved changes and asks before they are dropped (when
// switching items and when the shell leaves the section). Compact opens the
// editor as a page of its own and reloads when it closes.
class APP_EXPORT TemplateListViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }

    ~TemplateListViewModel() override;

    bool cambiosSinGuardar() const { return _cambiosSinGuardar; }
    // Loading with nothing to show yet.
    bool cargando() const;

    void load();
    core::Task<> cargar();

    core::Task<> crear();
    void goBack();
    bool puedeVolver() const;

    // What the embedded editor reports.
    void alGuardar(const QString &id);
    void alEliminar();
    void alCambiarEdicion(bool cambios);

    void dispose() override;

protected:
    // The item the desktop detail shows: an own one by id, a standard one by
    // its code, or neither for a new item.
    struct Eleccion {
        std::optional<QString> propio;
        std::optional<int> estandar;

        bool esNueva() const { return !propio && !estandar; }
        friend bool operator==(const Eleccion &, const Eleccion &) = default;
    };

    // A standard item as the selection rule sees it.
    struct Estandar {
        int codigo = 0;
        bool predeterminado = false;
    };

    // The confirmation's text when unsaved changes would be dropped, with the
    // item named as its gender asks for.
    struct Texts {
        QString descartarAlSalir;
        QString descartarAlCambiar;
    };

    TemplateListViewModel(Texts texts, QObject *parent);

    // Reads the list into the summary, then _asegurarSeleccion().
    virtual core::Task<> _fetch() = 0;
    virtual QList<QString> _idsPropios() const = 0;
    virtual QList<Estandar> _estandares() const = 0;
    // The editor as a page of its own: an own item, a standard one, or a new one.
    virtual core::Task<> _navegarAlEditor(std::optional<QString> id, std::optional<int> estandar) = 0;

    core::NavigationService &_navigation;

    const std::optional<Eleccion> &_eleccionActual() const { return _eleccion; }
    // Switches the embedded editor, after asking when it holds unsaved changes.
    core::Task<> _seleccionar(Eleccion eleccion);
    core::Task<> _abrirEditor(std::optional<QString> id, std::optional<int> estandar);
    // After a load: keeps a selection that still exists, else the first own
    // item, the default standard one, the first standard one, or a new item.
    void _asegurarSeleccion();

private:
    core::Task<bool> _descartarCambios(bool alSalir);
    core::Task<bool> _puedeSalir();

    core::DialogService *_dialogs;
    Texts _texts;
    std::optional<Eleccion> _eleccion;
    bool _cambiosSinGuardar = false;
    std::function<void()> _removeLeaveGuard;
};
