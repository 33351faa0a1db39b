#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/shared/formulario_admision.h"
#include "ui/views/intake_forms/formularios_admision/formulario_seleccion.h"

#include <QList>

#include <functional>
#include <optional>

class BookingApiService;
class FormulariosAdmisionService;

// The therapist's intake forms: the list, the form of the public link, the
// desktop editor's selection and whether that editor holds unsaved changes,
// which the list guards before another form or another section replaces it.
class APP_EXPORT FormulariosAdmisionViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }
    // Asks to confirm a children's form (the screen's dialog); true to go on.
    using KidFormConfirmer = std::function<core::Task<bool>(models::FormularioAdmision)>;

    explicit FormulariosAdmisionViewModel(QObject *parent = nullptr);
    ~FormulariosAdmisionViewModel() override;

    void setKidFormConfirmer(KidFormConfirmer confirmer) { _kidFormConfirmer = std::move(confirmer); }

    const QList<models::FormularioAdmision> &formularios() const { return _formularios; }
    const std::optional<FormularioSeleccion> &seleccion() const { return _seleccion; }
    bool editorConCambios() const { return _editorConCambios; }
    bool cargado() const { return _cargado; }
    bool cargando() const { return busy(contentKey()) && !_cargado; }

    core::Task<> load();
    QString pageLoadKey() const override { return contentKey(); }
    core::Task<> reload() override { return load(); }
    QString meta(const models::FormularioAdmision &formulario) const;

    core::Task<> seleccionar(FormularioSeleccion seleccion);
    core::Task<> seleccionarFormulario(models::FormularioAdmision formulario);
    core::Task<> seleccionarNuevo();
    core::Task<> usarEnLink(models::FormularioAdmision formulario);
    void copiarLinkFormulario(const models::FormularioAdmision &formulario);
    core::Task<> abrir(models::FormularioAdmision formulario);
    core::Task<> crear();
    void goBack();
    void avisar(const QString &text);

    // The embedded editor's callbacks.
    void alGuardar(const QString &id);
    void alEliminar();
    void alCambiarEdicion(bool conCambios) { _editorConCambios = conCambios; }

    void dispose() override;

private:
    core::Task<> _fetch();
    void _asegurarSeleccion();
    core::Task<bool> _descartarCambios(bool alSalir);
    core::Task<bool> _puedeSalir();
    core::Task<> _abrirEditor(std::optional<QString> formularioId);

    FormulariosAdmisionService &_service;
    BookingApiService &_booking;
    KidFormConfirmer _kidFormConfirmer;
    QList<models::FormularioAdmision> _formularios;
    std::optional<FormularioSeleccion> _seleccion;
    bool _editorConCambios = false;
    bool _cargado = false;
    std::function<void()> _removeLeaveGuard;
};
