#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/widgets/notes/nota_general_editing.h"

#include <QString>

namespace core {
class DialogService;
class NavigationService;
class SnackbarService;
}

// "/nota-general-view": what the therapist already knows about a patient,
// edited as one note (typed, dictated or read from handwritten notes) and
// saved with the patient. The page closes with true after a save, false
// when the therapist discards changes, and nothing when nothing changed.
class APP_EXPORT NotaGeneralViewModel : public core::BaseViewModel, public NotaGeneralHost
{
    Q_OBJECT

public:
    static QString guardarKey() { return QStringLiteral("guardar"); }

    NotaGeneralViewModel(QString pacienteId, QString notaInicial, QObject *parent = nullptr);
    NotaGeneralViewModel(QString pacienteId, QString notaInicial, NotaGeneralEditing::Services services,
                         QObject *parent = nullptr);
    ~NotaGeneralViewModel() override;

    const QString &pacienteId() const { return _pacienteId; }
    NotaGeneralEditing &editing() { return *_editing; }
    const QString &notaBase() const { return _notaBase; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    // A save that got no answer (`causa`: "el servidor no respondió a
    // tiempo", …) whose text the patient's record does not show, or that
    // could not be read. Sending it again replaces the note: nothing doubles.
    static QString errorSinRespuesta(const QString &causa)
    {
        return QStringLiteral("No sabemos si se guardó la nota: %1. Lo que escribiste sigue acá; «Guardar nota» lo "
                              "envía otra vez tal cual.")
            .arg(causa);
    }

    bool cambio();
    bool guardando() const { return busy(guardarKey()); }

    core::Task<> guardar();
    // Leaves with false (changes discarded).
    void cerrar();
    // The close button and the system's back: leaves at once without changes
    // or while saving; otherwise asks whether to discard.
    core::Task<> pedirSalir();
    void dispose() override;

    // NotaGeneralHost
    void notaNotify() override { notifyListeners(); }
    bool notaBusy(const QString &key) const override { return busy(key); }
    void setNotaBusy(const QString &key, bool value) override { setBusyFor(key, value); }
    void notaSnackbar(const QString &message) override;

private:
    // "¿Descartar los cambios?": true on "Descartar".
    core::Task<bool> _preguntarDescartar();
    // Asked when the page goes another way (the sidebar, the closing window).
    core::Task<bool> _puedeSalir();
    core::Task<> runGuardar(QString markdown);
    // Whether the patient's record on the server holds `markdown` as its note.
    core::Task<bool> _guardadaEnElServidor(QString markdown);

    QString _pacienteId;
    NotaGeneralEditing::Services _services;
    NotaGeneralEditing *_editing;
    QString _notaBase;
    std::optional<QString> _errorMessage;
    bool _closed = false;
};
