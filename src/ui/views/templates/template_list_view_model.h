#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include "ui/views/templates/template_editor_view_model.h"

#include <QList>
#include <QPointer>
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
    QString pageLoadKey() const override { return contentKey(); }
    core::Task<> reload() override { return cargar(); }

    core::Task<> crear();
    void goBack();
    bool puedeVolver() const;

    // What the embedded editor reports.
    void alGuardar(const QString &id);
    void alEliminar();
    void alCambiarEdicion(bool cambios);
    // The desktop's embedded editor of the selection. While it holds unsaved
    // changes the compact layout shows it in place of the tiles, so a
    // narrower window keeps what was typed.
    void setEditorEmbebido(TemplateEditorViewModel *editor);
    TemplateEditorViewModel *editorEnCompacto() const;
    // Grows when the embedded editor's changes are dropped: the desktop
    // builds the editor of the selection again.
    int generacionEditor() const { return _generacionEditor; }
    // The page switched between its compact and desktop layouts.
    void alCambiarDisposicion();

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
    core::Task<> _volverALista();

    core::DialogService *_dialogs;
    Texts _texts;
    std::optional<Eleccion> _eleccion;
    bool _cambiosSinGuardar = false;
    QPointer<TemplateEditorViewModel> _editorEmbebido;
    int _generacionEditor = 0;
    std::function<void()> _removeLeaveGuard;
};
