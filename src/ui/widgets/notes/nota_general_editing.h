#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "core/async.h"
#include "platform/picked_file.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class DictadoService;
class FilePicker;
class ImagePicker;
class NoteTextController;
class PacientesApiService;

// Where handwritten notes come from: one photo taken now, or files from disk.
enum class OrigenNotas { camara, archivos };

// What NotaGeneralEditing needs of the screen model that hosts it.
class APP_EXPORT NotaGeneralHost
{
public:
    virtual ~NotaGeneralHost() = default;
    // Redraw the host.
    virtual void notaNotify() = 0;
    virtual bool notaBusy(const QString &key) const = 0;
    virtual void setNotaBusy(const QString &key, bool busy) = 0;
    virtual void notaSnackbar(const QString &message) = 0;
    // The document to work on instead of the component's own (the note
    // screen answers the section being edited); null: the component's own.
    virtual NoteTextController *notaControllerOverride() { return nullptr; }
};

// The editing of a patient's general note (and of any note text a host
// hands it): the rich-text document, dictation into it with live partial
// text, handwritten notes read from photos or PDF files, text inserted at
// the caret, and the word and heading counts. The general-note screen, the
// new-patient wizard and the note screen each own one.
class APP_EXPORT NotaGeneralEditing : public QObject
{
    Q_OBJECT

public:
    struct Services {
        DictadoService *dictado = nullptr;
        PacientesApiService *pacientes = nullptr;
        ImagePicker *imagePicker = nullptr;
        FilePicker *filePicker = nullptr;
    };

    // Where the running dictation writes: the separator in front of the
    // dictated text (none or one blank) and the end, as plain-text offsets.
    struct Span {
        int inicio = 0;
        int separador = 0;
        int fin = 0;
        bool operator==(const Span &) const = default;
    };

    static const QStringList &apartadosSugeridos();
    static QString busyDictado() { return QStringLiteral("nota-general-dictado"); }
    static QString busyTranscribiendo() { return QStringLiteral("nota-general-transcribiendo"); }
    static constexpr int kCamaraMaxWidth = 2200;
    static constexpr int kCamaraJpegQuality = 85;

    NotaGeneralEditing(NotaGeneralHost &host, Services services, QObject *parent = nullptr);
    ~NotaGeneralEditing() override;

    // The services of the service locator.
    static Services fromLocator();

    NoteTextController *notaController();
    void prepararNota(const QString &markdown);

    QString notaTexto();
    QString cuerpo();
    bool notaVacia();
    int palabrasNota();
    QString palabrasLabel();
    bool apartadoUsado(const QString &apartado);
    int apartadosUsados();

    bool dictando() const { return _dictando; }
    bool notaEnfocada() const { return _notaEnfocada; }
    bool procesandoDictado() const { return _host.notaBusy(busyDictado()); }
    // Dictating while the connection is away: the audio waits to be sent.
    bool dictadoSinConexion() const;
    bool transcribiendoNotas() const { return _host.notaBusy(busyTranscribiendo()); }
    std::optional<Span> span() const { return _span; }

    void enfocarNota();
    core::Task<> alternarDictado();
    core::Task<> terminarDictadoSiActivo();
    core::Task<> cancelarDictadoSiActivo();
    void insertarEnNota(const QString &text);
    // A suggested heading from its chip: the heading and ":" go in as any
    // inserted text, then a blank, so the caret waits where the therapist
    // writes ("Motivo de consulta: …") rather than glued to the colon.
    void insertarApartado(const QString &apartado);
    core::Task<> adjuntarNotas(OrigenNotas origen);
    void disposeNotaGeneral();

    // The content type of a handwritten-notes file by its name.
    static QString contentType(const QString &fileName);

private:
    core::Task<> iniciarDictado();
    core::Task<> terminarDictado();
    core::Task<QList<PickedFile>> elegirArchivos(OrigenNotas origen);
    void reemplazar(int inicio, int fin, const QString &text);
    void abrirSpan();
    void actualizarSpan(const QString &text);
    void cerrarSpan(const QString &text);
    QString textoDelSpan();
    void conexionCambiada();
    static bool esSinConexion(const std::exception_ptr &error);
    void borrarSpan();
    void subscribeDocument();
    void setReadOnly(bool readOnly);

    NotaGeneralHost &_host;
    Services _services;
    QPointer<NoteTextController> _own;
    QMetaObject::Connection _documentChanges;
    BroadcastStream<QString>::Subscription _parciales;
    std::optional<Span> _span;
    bool _dictando = false;
    bool _notaEnfocada = false;
    core::AliveToken _alive;
};
