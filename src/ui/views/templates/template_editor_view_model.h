#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include <QString>

#include <functional>
#include <optional>

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// What the two editors of the templates area (therapeutic frameworks and note
// templates) share: one item while the therapist reads or edits it — a new
// one, one of their own, or a standard one (read-only until it is duplicated
// into an own copy) — loaded once, its unsaved changes tracked, saved or
// deleted. With callbacks the editor reports to the list it is embedded in;
// without them it closes its own page after a save or a delete.
//
// Nothing overwrites a stored item the editor could not load: until a load
// succeeds, save and delete are off and the screens offer "Reintentar". On
// its own page F5 reads the item again (asking first when changes are not
// saved); a reload that fails keeps the fields as they were and says so.
// The load runs under a key of its own, apart from the save and the delete.
class APP_EXPORT TemplateEditorViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    // The save and the delete.
    static QString contentKey() { return QStringLiteral("content"); }
    // The item read from the server: the first load and every reload.
    static QString cargaKey() { return QStringLiteral("carga"); }

    // How the item is named in titles and messages, with the article its
    // gender asks for.
    struct Texts {
        QString tituloNuevo;    // "Nuevo marco"
        QString noSeCargo;      // "No se pudo cargar el marco."
        QString noSeRecargo;    // "No se pudo actualizar el marco."
        QString descartarAlRecargar; // the question before a reload drops changes
        QString noExiste;       // "El marco no existe."
        QString noSeGuardo;     // "No se pudo guardar el marco."
        QString tituloEliminar; // "Eliminar marco"
        QString noSeElimino;    // "No se pudo eliminar el marco."
        // A new one whose save got no answer and is not in the list yet:
        // "No sabemos si se guardó el marco: %1. …", %1 being why.
        QString sinRespuesta;
    };

    // What the list around an embedded editor hears of it.
    struct EditorCallbacks {
        std::function<void(const QString &id)> alGuardar;
        std::function<void()> alEliminar;
        std::function<void(bool)> alCambiarEdicion;
    };

    bool esEstandar() const { return _esEstandar; }
    const QString &nombre() const { return _nombre; }
    const std::optional<QString> &mensaje() const { return _mensaje; }
    // Grows with every load and every duplication: the screens rebuild their
    // fields from the model when it changes.
    int revision() const { return _revision; }
    bool hayCambios() const { return _hayCambios; }
    // The name as typed, else "Sin nombre" for a stored item, else the title
    // of a new one; nothing for a stored item not read yet.
    QString titulo() const;

    // An item was asked for and no load has brought it yet (or the last failed).
    bool esperaCarga() const { return (_itemId || _estandar) && !_cargado; }
    // The last load failed or did not find the item.
    bool cargaFallida() const { return _cargaFallida; }
    // "Reintentar" is offered: the last load failed, none runs, and what the
    // editor says is still that failure (not a later save's).
    bool ofreceReintentar() const { return _cargaFallida && !cargando() && _mensaje && _mensaje == _mensajeCarga; }
    // A read again failed over the fields an earlier one filled, which stay:
    // the page says so over its top, where it moves nothing, not in its
    // message line.
    bool recargaFallida() const { return _cargado && ofreceReintentar(); }
    // What the message line says: `mensaje`, unless that is a failed reload.
    std::optional<QString> mensajeEnLinea() const { return recargaFallida() ? std::nullopt : _mensaje; }
    // Under a failed reload: that the fields stay as they were, why when that
    // helps, and when it was tried again if it failed again.
    QString detalleRecargaFallida() const;
    // A save or a delete runs.
    bool ocupado() const { return busy(contentKey()); }
    // The item is being read (the first time or again).
    bool cargando() const { return busy(cargaKey()); }
    // Editable: not standard, nothing left to load, and not being read again
    // (what is typed meanwhile would be replaced).
    bool editable() const { return !_esEstandar && !esperaCarga() && !cargando(); }
    bool puedeGuardar() const { return editable() && !ocupado(); }
    bool muestraEliminar() const { return _itemId.has_value() && !_esEstandar; }
    bool puedeEliminar() const { return muestraEliminar() && !esperaCarga() && !ocupado() && !cargando(); }

    // Loads when an item was asked for; started by the view once it is ready.
    void load();
    core::Task<> cargar();
    // Reads the item again (F5, "Reintentar"): changes not saved are dropped
    // only when the therapist says so; a new item has nothing to read.
    core::Task<> recargar();
    QString pageLoadKey() const override { return cargaKey(); }
    core::Task<> reload() override { return recargar(); }

    void setNombre(const QString &text);
    core::Task<> guardar();
    // Asks first; deletes only on "Eliminar".
    core::Task<> eliminar();
    // The back control: its own page is left (typed, unsent changes ask
    // first); an embedded editor shown in place of its list goes back to the
    // list as the list says.
    void goBack();
    void setAlVolver(std::function<void()> alVolver) { _alVolver = std::move(alVolver); }
    // Another layout now shows the fields: they are built again from what was
    // typed so far.
    void refrescarCampos();

protected:
    TemplateEditorViewModel(std::optional<QString> itemId, std::optional<int> estandar, Texts texts,
                            EditorCallbacks callbacks, QObject *parent);

    // Reads the asked-for item from the therapist's list into the fields and
    // ends in _cargaLista() or _noEncontrado().
    virtual core::Task<> _fetch() = 0;
    // Why the fields cannot be saved as they are, or nothing.
    virtual std::optional<QString> _faltaParaGuardar() const = 0;
    // Creates (a new item, or the copy of a standard one) or updates the item,
    // and keeps the id the server answered in _idGuardado.
    virtual core::Task<> _enviar() = 0;
    virtual core::Task<> _borrar() = 0;

    void _cargaLista();
    void _noEncontrado();
    // The first change since the last save tells the list around the editor.
    void _cambio();
    void _guardado();
    // Turns the item into an own, unsaved copy (the fields stay).
    void _comoCopia();

    core::NavigationService &_navigation;
    core::DialogService *_dialogs;
    const std::optional<QString> _itemId;
    const std::optional<int> _estandar;

    bool _esEstandar = false;
    QString _nombre;
    std::optional<QString> _mensaje;
    int _revision = 0;
    // What the last save answered, read after the busy work.
    QString _idGuardado;
    // A new one was sent and got no answer, and the list did not show it:
    // the next save looks for it before creating it. Why it is not known.
    bool _sinRespuesta = false;
    QString _causaSinRespuesta;

private:
    // Runs a save or a delete with the item busy. False when it failed
    // (`fallo` is then shown) or when the editor is gone meanwhile.
    core::Task<bool> _ejecutar(core::Task<> work, QString fallo);

    Texts _texts;
    EditorCallbacks _callbacks;
    std::function<void()> _alVolver;
    bool _hayCambios = false;
    bool _cargado = false;
    bool _cargaFallida = false;
    // What the last failed load said, while it is what the editor says.
    std::optional<QString> _mensajeCarga;
};
