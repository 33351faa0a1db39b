#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/intake_forms/pregunta_draft.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FormulariosAdmisionService;

// The intake form editor: title, description, the two flags and the ordered
// questions as drafts, which question is open, the message line, validation,
// saving, deleting and the previews. As a page it goes back with true after a
// save or a delete; embedded in the form list it tells the list instead.
//
// An existing form can be saved or deleted only after a load of it has
// succeeded: a failed load leaves the blank default questions on screen, and
// saving those would replace the real form.
class APP_EXPORT FormularioAdmisionEditorViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const QString &id)> onGuardado;
        std::function<void()> onEliminado;
        std::function<void(bool)> onCambioEdicion;
    };
    // Shows the desktop preview and completes when it is closed.
    using PreviewPresenter =
        std::function<core::Task<>(QString titulo, QString descripcion, QList<models::PreguntaAdmision> preguntas)>;

    static QString contentKey() { return QStringLiteral("content"); }
    // A new form whose save got no answer (`causa`: "el servidor no respondió
    // a tiempo", …) and that the list does not show yet: "Guardar" looks for
    // it again before saving it.
    static QString errorSinRespuesta(const QString &causa)
    {
        return QStringLiteral("No sabemos si se guardó el formulario: %1. Todavía no aparece en tus formularios; "
                              "si tocás «Guardar», lo buscamos otra vez antes de guardarlo.")
            .arg(causa);
    }

    explicit FormularioAdmisionEditorViewModel(std::optional<QString> formularioId, Callbacks callbacks = {},
                                               QObject *parent = nullptr);
    FormularioAdmisionEditorViewModel(std::optional<QString> formularioId, Callbacks callbacks,
                                      FormulariosAdmisionService &service, QObject *parent = nullptr);

    void setPreviewPresenter(PreviewPresenter presenter) { _previewPresenter = std::move(presenter); }

    const std::optional<QString> &formularioId() const { return _formularioId; }
    const QString &titulo() const { return _titulo; }
    const QString &descripcion() const { return _descripcion; }
    bool enLink() const { return _enLink; }
    bool esInfantojuvenil() const { return _esInfantojuvenil; }
    const QList<PreguntaDraft> &preguntas() const { return _preguntas; }
    int expandida() const { return _expandida; }
    const std::optional<QString> &error() const { return _error; }
    int cargas() const { return _cargas; }
    bool hayCambios() const { return _hayCambios; }
    bool ocupado() const { return busy(contentKey()); }
    // The placeholder of the first load of an existing form.
    bool cargandoPrimeraVez() const { return ocupado() && _cargas == 0 && _formularioId.has_value(); }
    // An existing form whose load failed: the screens offer "Reintentar".
    bool cargaFallida() const { return _cargaFallida; }
    // Saving and deleting are offered: not busy, and the form is new or loaded.
    bool puedeGuardar() const { return !ocupado() && (!_formularioId || _cargado); }

    QString conteo() const;
    QString resumenPreguntas() const;
    QString tituloVisible() const;
    QString metaDe(const PreguntaDraft &pregunta) const;
    QList<models::PreguntaAdmision> vistaPrevia() const;

    void agregarPregunta();
    void duplicar(int i);
    void eliminar(int i);
    void mover(int i, int paso);
    void reordenar(int desde, int hasta);
    void toggle(int i);
    void toggleObligatoria(int i, bool value);
    void setTipo(int i, models::TipoPregunta tipo);
    void setPregunta(int i, const QString &text);
    void setPreguntaDescripcion(int i, const QString &text);
    void agregarOpcion(int i);
    void quitarOpcion(int i, int j);
    void setOpcion(int i, int j, const QString &text);
    void setMinimo(int i, const QString &text);
    void setMaximo(int i, const QString &text);
    void setEtiquetaMinimo(int i, const QString &text);
    void setEtiquetaMaximo(int i, const QString &text);

    void setTitulo(const QString &text);
    void setDescripcion(const QString &text);
    void setEnLink(bool value);
    void setEsInfantojuvenil(bool value);

    core::Task<> load();
    core::Task<> guardar();
    core::Task<> eliminarFormulario();
    core::Task<> abrirVistaPrevia();
    // Leaves the page; with unsaved changes it asks first ("Descartar
    // cambios"), and "Seguir editando" keeps the therapist on the form.
    void goBack();

    // The validation message of the form as it stands, or none; the question
    // it names (or -1) in `pregunta`.
    std::optional<QString> validar(int *pregunta) const;

private:
    core::Task<> _load();
    core::Task<> _save();
    // The id of the new form whose save got no answer, as the server's list
    // shows it now; none while it does not show.
    core::Task<std::optional<QString>> _buscarSinRespuesta();
    core::Task<> _delete();
    core::Task<bool> _puedeSalir();
    void _cambio();
    void _guardado();
    void _avisar(const QString &text);
    bool valida(int i) const { return i >= 0 && i < _preguntas.size(); }

    FormulariosAdmisionService &_service;
    std::optional<QString> _formularioId;
    Callbacks _callbacks;
    PreviewPresenter _previewPresenter;
    QString _titulo;
    QString _descripcion;
    bool _enLink = false;
    bool _esInfantojuvenil = false;
    QList<PreguntaDraft> _preguntas;
    int _expandida = 0;
    std::optional<QString> _error;
    // What was sent in the new form's save that got no answer.
    struct FormularioSinRespuesta {
        QString nombre;
        QString descripcion;
        QStringList preguntas;
    };
    std::optional<FormularioSinRespuesta> _sinRespuesta;
    QString _causaSinRespuesta;
    int _cargas = 0;
    bool _hayCambios = false;
    bool _cargado = false;
    bool _cargaFallida = false;
};
