#pragma once

#include "text/text_limit.h"

#include "app_export.h"
#include "core/async.h"
#include "ui/views/templates/template_editor_view_model.h"

#include <QString>

#include <functional>
#include <optional>

class MarcosTerapeuticosApiService;

// One therapeutic framework in the template editor: a new one, one of their
// own (name and writing instructions of at most 1200 characters), or a
// standard one (read-only; it can be made the default, tried on a sample and
// duplicated into an own copy).
class APP_EXPORT MarcoTerapeuticoEditorViewModel : public TemplateEditorViewModel
{
    Q_OBJECT

public:
    static QString ejemploKey() { return QStringLiteral("ejemplo"); }
    static constexpr int kMaxInstrucciones = 1200;

    struct Callbacks {
        std::function<void(const QString &id)> alGuardar;
        std::function<void()> alEliminar;
        std::function<void()> alCambiarPredeterminado;
        std::function<void(bool)> alCambiarEdicion;
    };

    MarcoTerapeuticoEditorViewModel(std::optional<QString> marcoId, std::optional<int> enfoqueEstandar,
                                    Callbacks callbacks = {}, QObject *parent = nullptr);

    const std::optional<QString> &marcoId() const { return _itemId; }
    const std::optional<int> &enfoqueEstandar() const { return _estandar; }
    const QString &instrucciones() const { return _instrucciones; }
    bool predeterminado() const { return _predeterminado; }
    const std::optional<QString> &ejemplo() const { return _ejemplo; }
    const std::optional<QString> &mensajeEjemplo() const { return _mensajeEjemplo; }
    const std::optional<QString> &instruccionesEjemplo() const { return _instruccionesEjemplo; }
    int version() const { return revision(); }
    bool instruccionesCambiaron() const;
    // The counter under the instructions: characters as typed, untrimmed.
    // Whole characters, as the limit counts them: an emoji is one.
    int caracteres() const { return int(ui::wholeCharacterCount(_instrucciones)); }
    bool excedeLimite() const { return caracteres() > kMaxInstrucciones; }

    bool armandoEjemplo() const { return busy(ejemploKey()); }

    void setInstrucciones(const QString &text);
    core::Task<> setPredeterminado(bool value);
    void duplicar();
    core::Task<> verEjemplo();

private:
    core::Task<> _fetch() override;
    std::optional<QString> _faltaParaGuardar() const override;
    core::Task<> _enviar() override;
    // The id of the own framework with this name and these instructions, as
    // the server's list shows it now; none while it does not show.
    core::Task<std::optional<QString>> _buscarCreado(QString nombre, QString instrucciones);
    core::Task<> _borrar() override;
    core::Task<> _pedirEjemplo(QString instrucciones);

    MarcosTerapeuticosApiService &_api;
    std::function<void()> _alCambiarPredeterminado;

    QString _instrucciones;
    bool _predeterminado = false;
    std::optional<QString> _ejemplo;
    std::optional<QString> _mensajeEjemplo;
    std::optional<QString> _instruccionesEjemplo;
};
