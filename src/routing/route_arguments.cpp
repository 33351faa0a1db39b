/*
 * Turns the argument objects of the routes into hashes and diagnostic text, and holds the shared
 * default object of each class that has one. A class's hash() passes its fields through the
 * fieldHash overloads and joins the results with exclusive or, while toString() chains the same
 * fields through Text, which adds the names, quotes and separators. Both name their fields by
 * hand, whereas the compiler generates the comparison, so a field added to a class with its own
 * hash() here has to be added to that hash() and its toString() as well. Optional fields and
 * nested records reach the overloads below through templates in the header.
 */
#include "routing/route_arguments.h"

#include <QByteArray>

namespace route_arguments {

namespace {
// The 64-bit FNV-1a starting value. It is also the hash of an empty string, since the loop then
// runs zero times, and it differs from kAbsentHash, so an absent id and an empty one hash
// differently.
constexpr quint64 kFnvOffset = 14695981039346656037ull;
constexpr quint64 kFnvPrime = 1099511628211ull;
// Fixed codes for the two booleans, far from the small integers a section or
// style code hashes to.
constexpr std::size_t kTrueHash = 1231;
// Must stay different from kTrueHash: flipping one boolean then changes the combined hash by 1231
// ^ 1237 = 26.
constexpr std::size_t kFalseHash = 1237;
} // namespace

// FNV-1a over the UTF-8 bytes: exclusive or first, then multiply. For "a" this is (kFnvOffset ^
// 0x61) * kFnvPrime modulo 2^64, or 0xaf63dc4c8601ec8c. A null and an empty QString compare equal
// in Qt, and both give kFnvOffset here, so equal strings keep equal hashes.
std::size_t fieldHash(const QString &value)
{
    // Unsigned on purpose: the multiplication below overflows on nearly every step and relies on
    // wrapping modulo 2^64.
    quint64 state = kFnvOffset;
    // Kept in a named variable so that the bytes outlive the loop that walks them. Going through
    // UTF-8 also makes the result independent of the byte order of the platform's UTF-16 units.
    const QByteArray utf8 = value.toUtf8();
    for (const char byte : utf8) {
        // Plain char may be signed. Without the cast a byte such as 0xC3, the first one of "ñ",
        // would be sign-extended and flip the upper 56 bits too, giving another hash than on a
        // platform where char is unsigned.
        state ^= static_cast<unsigned char>(byte);
        state *= kFnvPrime;
    }
    // Keeps the low 32 bits where std::size_t is that narrow.
    return static_cast<std::size_t>(state);
}

std::size_t fieldHash(bool value)
{
    return value ? kTrueHash : kFalseHash;
}

std::size_t fieldHash(int value)
{
    // An int is its own hash: 2 gives 2, 0 gives 0 and so leaves an exclusive or unchanged, and -1
    // sets all the bits.
    return static_cast<std::size_t>(static_cast<qint64>(value));
}

std::size_t fieldHash(models::ModoSesion value)
{
    // Uses the enumerator's number, so renumbering the enum changes the hash, and a mode with the
    // number 2 hashes like the plain integer 2.
    return fieldHash(static_cast<int>(value));
}

QString valueText(const QString &value)
{
    // Returned as it is, with no escaping. An empty string therefore prints as "", while an absent
    // optional prints as "null".
    return value;
}

QString valueText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString valueText(int value)
{
    return QString::number(value);
}

QString valueText(models::ModoSesion value)
{
    // Text comes from the enum's own toString and not from its number, unlike the hash above.
    return models::toString(value);
}

// Adds one "name": "value" pair to the text collected so far. Numbers and booleans are quoted as
// well, and quotes inside a value are copied unchanged, so the result is meant for reading and not
// for a JSON parser.
void Text::append(const char *name, const QString &value)
{
    // Emptiness marks the first field. That works because every append writes at least the quotes
    // and the colon, so the text is never empty after the first call, even when the value is.
    if (!_text.isEmpty())
        _text += QStringLiteral(", ");
    _text += QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\": \"") + value + QLatin1Char('"');
}

QString Text::finish() const
{
    // The braces are added to a copy and not stored, so finish() can be called again and more
    // fields could still follow. With no field at all the result is {}.
    return QLatin1Char('{') + _text + QLatin1Char('}');
}

} // namespace route_arguments

using route_arguments::fieldHash;
using route_arguments::Text;

// Defines defaults() for one class. The object is built on the first call, a step the language
// makes safe between threads, and later calls return the same reference. The class needs a default
// constructor, and because the object is const, a number or boolean member needs a default
// initialiser or the definition does not compile.
#define HALVORA_DEFAULTS(Name)                                                                      \
    const Name &Name::defaults()                                                                    \
    {                                                                                               \
        static const Name instance;                                                                 \
        return instance;                                                                            \
    }

// One line for each class that declares defaults() in the header. A class added there without its
// line here compiles, but fails to link as soon as its defaults() is used.
HALVORA_DEFAULTS(StartupViewArguments)
HALVORA_DEFAULTS(TodayViewArguments)
HALVORA_DEFAULTS(PatientsViewArguments)
HALVORA_DEFAULTS(TransferPatientViewArguments)
HALVORA_DEFAULTS(IntakeScheduleViewArguments)
HALVORA_DEFAULTS(IntakeSentViewArguments)
HALVORA_DEFAULTS(ReferPatientViewArguments)
HALVORA_DEFAULTS(AgendaViewArguments)
HALVORA_DEFAULTS(LoginViewArguments)
HALVORA_DEFAULTS(MoreViewArguments)
HALVORA_DEFAULTS(GeneralSettingsViewArguments)
HALVORA_DEFAULTS(IdiomaViewArguments)
HALVORA_DEFAULTS(PlantillasNotaViewArguments)
HALVORA_DEFAULTS(MarcosTerapeuticosViewArguments)
HALVORA_DEFAULTS(ConfiguracionesViewArguments)
HALVORA_DEFAULTS(MercadoPagoViewArguments)
HALVORA_DEFAULTS(MiSuscripcionViewArguments)
HALVORA_DEFAULTS(FormulariosAdmisionViewArguments)
HALVORA_DEFAULTS(DisponibilidadViewArguments)
HALVORA_DEFAULTS(EditarDiaViewArguments)
HALVORA_DEFAULTS(DiasLibresViewArguments)
HALVORA_DEFAULTS(BloqueosViewArguments)
HALVORA_DEFAULTS(TurnoDetalleViewArguments)
HALVORA_DEFAULTS(NotificacionesViewArguments)
HALVORA_DEFAULTS(NoMolestarViewArguments)
HALVORA_DEFAULTS(NoMolestarDiaViewArguments)
HALVORA_DEFAULTS(ClientPendingIntakeViewArguments)
HALVORA_DEFAULTS(RoleChooserViewArguments)
HALVORA_DEFAULTS(WaitingTherapistViewArguments)
HALVORA_DEFAULTS(ProfessionalApplyViewArguments)
HALVORA_DEFAULTS(InReviewViewArguments)
HALVORA_DEFAULTS(ClientChatViewArguments)
HALVORA_DEFAULTS(ClientHomeViewArguments)
HALVORA_DEFAULTS(ChatViewArguments)
HALVORA_DEFAULTS(NuevoPacienteViewArguments)
HALVORA_DEFAULTS(TurnoManualViewArguments)
HALVORA_DEFAULTS(ComunidadViewArguments)
HALVORA_DEFAULTS(ClientSessionsViewArguments)
HALVORA_DEFAULTS(PendingUploadsViewArguments)
HALVORA_DEFAULTS(InvitarColegasViewArguments)

HALVORA_DEFAULTS(SessionPrepViewArguments)
HALVORA_DEFAULTS(SessionRecordingViewArguments)
HALVORA_DEFAULTS(SessionNoteViewArguments)
HALVORA_DEFAULTS(PatientDetailViewArguments)
HALVORA_DEFAULTS(AskAiViewArguments)
HALVORA_DEFAULTS(IntakeWelcomeViewArguments)
HALVORA_DEFAULTS(IntakeFormViewArguments)
HALVORA_DEFAULTS(BookingRequestViewArguments)
HALVORA_DEFAULTS(PlantillaNotaEditorViewArguments)
HALVORA_DEFAULTS(MarcoTerapeuticoEditorViewArguments)
HALVORA_DEFAULTS(FormularioAdmisionEditorViewArguments)
HALVORA_DEFAULTS(ChatThreadViewArguments)

#undef HALVORA_DEFAULTS

// ---- SessionPrepViewArguments

std::size_t SessionPrepViewArguments::hash() const
{
    // Exclusive or makes two equal contributions cancel. With key and reservation both absent the
    // result is kAbsentHash ^ kAbsentHash = 0, an ordinary hash value here and not a sign of an
    // error.
    return fieldHash(_f.key) ^ fieldHash(_f.reservation);
}

QString SessionPrepViewArguments::toString() const
{
    // The reservation is written through its own toString(), placed inside the quotes of this
    // field, or as "null" when absent.
    return Text().field("key", _f.key).field("reservation", _f.reservation).finish();
}

// ---- SessionRecordingViewArguments

std::size_t SessionRecordingViewArguments::hash() const
{
    // With the default fields five optionals are absent. Four of them cancel in pairs, which
    // leaves kAbsentHash ^ the number of microfono ^ 1237 for the false flag.
    return fieldHash(_f.key) ^ fieldHash(_f.reservation) ^ fieldHash(_f.pacienteId) ^ fieldHash(_f.pacienteNombre)
        ^ fieldHash(_f.modo) ^ fieldHash(_f.wavPath) ^ fieldHash(_f.procesarInmediato);
}

// Contains pacienteNombre and wavPath exactly as given, even when there is no reservation.
QString SessionRecordingViewArguments::toString() const
{
    return Text()
        .field("key", _f.key)
        .field("reservation", _f.reservation)
        .field("pacienteId", _f.pacienteId)
        .field("pacienteNombre", _f.pacienteNombre)
        .field("modo", _f.modo)
        .field("wavPath", _f.wavPath)
        .field("procesarInmediato", _f.procesarInmediato)
        .finish();
}

// ---- SessionNoteViewArguments

std::size_t SessionNoteViewArguments::hash() const
{
    return fieldHash(_f.key) ^ fieldHash(_f.sesionId);
}

QString SessionNoteViewArguments::toString() const
{
    return Text().field("key", _f.key).field("sesionId", _f.sesionId).finish();
}

// ---- PatientDetailViewArguments

std::size_t PatientDetailViewArguments::hash() const
{
    // Section 0 contributes nothing, so for the same patient the hashes for section 0 and section
    // 2 differ by exactly 2.
    return fieldHash(_f.key) ^ fieldHash(_f.pacienteId) ^ fieldHash(_f.seccionInicial);
}

QString PatientDetailViewArguments::toString() const
{
    return Text()
        .field("key", _f.key)
        .field("pacienteId", _f.pacienteId)
        .field("seccionInicial", _f.seccionInicial)
        .finish();
}

// ---- AskAiViewArguments

std::size_t AskAiViewArguments::hash() const
{
    return fieldHash(_f.key) ^ fieldHash(_f.pacienteId);
}

QString AskAiViewArguments::toString() const
{
    return Text().field("key", _f.key).field("pacienteId", _f.pacienteId).finish();
}

// ---- IntakeWelcomeViewArguments

std::size_t IntakeWelcomeViewArguments::hash() const
{
    // An absent key with preview false gives kAbsentHash ^ 1237. The form's arguments give the
    // same value for the same fields, because the class itself takes no part in the hash.
    return fieldHash(_f.key) ^ fieldHash(_f.preview);
}

QString IntakeWelcomeViewArguments::toString() const
{
    return Text().field("key", _f.key).field("preview", _f.preview).finish();
}

// ---- IntakeFormViewArguments

std::size_t IntakeFormViewArguments::hash() const
{
    return fieldHash(_f.key) ^ fieldHash(_f.preview);
}

QString IntakeFormViewArguments::toString() const
{
    return Text().field("key", _f.key).field("preview", _f.preview).finish();
}

// ---- BookingRequestViewArguments

std::size_t BookingRequestViewArguments::hash() const
{
    return fieldHash(_f.key) ^ fieldHash(_f.reservation);
}

QString BookingRequestViewArguments::toString() const
{
    return Text().field("key", _f.key).field("reservation", _f.reservation).finish();
}

// ---- PlantillaNotaEditorViewArguments

std::size_t PlantillaNotaEditorViewArguments::hash() const
{
    // Three absent fields leave kAbsentHash, since only two of them cancel. A style code of 0
    // contributes 0 instead, so it stays distinct from no style.
    return fieldHash(_f.key) ^ fieldHash(_f.plantillaId) ^ fieldHash(_f.estiloEstandar);
}

QString PlantillaNotaEditorViewArguments::toString() const
{
    return Text()
        .field("key", _f.key)
        .field("plantillaId", _f.plantillaId)
        .field("estiloEstandar", _f.estiloEstandar)
        .finish();
}

// ---- MarcoTerapeuticoEditorViewArguments

std::size_t MarcoTerapeuticoEditorViewArguments::hash() const
{
    return fieldHash(_f.key) ^ fieldHash(_f.marcoId) ^ fieldHash(_f.enfoqueEstandar);
}

QString MarcoTerapeuticoEditorViewArguments::toString() const
{
    return Text()
        .field("key", _f.key)
        .field("marcoId", _f.marcoId)
        .field("enfoqueEstandar", _f.enfoqueEstandar)
        .finish();
}

// ---- FormularioAdmisionEditorViewArguments

std::size_t FormularioAdmisionEditorViewArguments::hash() const
{
    return fieldHash(_f.key) ^ fieldHash(_f.formularioId);
}

QString FormularioAdmisionEditorViewArguments::toString() const
{
    return Text().field("key", _f.key).field("formularioId", _f.formularioId).finish();
}

// ---- ChatThreadViewArguments

std::size_t ChatThreadViewArguments::hash() const
{
    // The order of the fields does not count in an exclusive or: the id "c1" as reservationId
    // alone hashes like "c1" as conversationId alone. Equality compares field by field and tells
    // the two apart, so a matching hash must be confirmed with ==.
    return fieldHash(_f.key) ^ fieldHash(_f.reservationId) ^ fieldHash(_f.conversationId);
}

QString ChatThreadViewArguments::toString() const
{
    return Text()
        .field("key", _f.key)
        .field("reservationId", _f.reservationId)
        .field("conversationId", _f.conversationId)
        .finish();
}

// ---- NuevoPacienteListoViewArguments

NuevoPacienteListoViewArguments::NuevoPacienteListoViewArguments(models::PacienteListaDto paciente,
                                                                 QString sesionesResumen,
                                                                 QString recordatoriosResumen, QString notasResumen,
                                                                 QString notaGeneralResumen,
                                                                 std::optional<QString> key)
    : _key(std::move(key)),
      _paciente(std::move(paciente)),
      _sesionesResumen(std::move(sesionesResumen)),
      _recordatoriosResumen(std::move(recordatoriosResumen)),
      _notasResumen(std::move(notasResumen)),
      _notaGeneralResumen(std::move(notaGeneralResumen))
{
}

std::size_t NuevoPacienteListoViewArguments::hash() const
{
    // Four of these fields are plain strings, so two identical summaries cancel each other; the
    // comparison still sees them.
    return fieldHash(_key) ^ fieldHash(_paciente) ^ fieldHash(_sesionesResumen) ^ fieldHash(_recordatoriosResumen)
        ^ fieldHash(_notasResumen) ^ fieldHash(_notaGeneralResumen);
}

QString NuevoPacienteListoViewArguments::toString() const
{
    return Text()
        .field("key", _key)
        .field("paciente", _paciente)
        .field("sesionesResumen", _sesionesResumen)
        .field("recordatoriosResumen", _recordatoriosResumen)
        .field("notasResumen", _notasResumen)
        .field("notaGeneralResumen", _notaGeneralResumen)
        .finish();
}

// ---- NotaGeneralViewArguments

NotaGeneralViewArguments::NotaGeneralViewArguments(QString pacienteId, QString nombrePaciente, QString notaInicial,
                                                   std::optional<QString> key)
    : _key(std::move(key)),
      _pacienteId(std::move(pacienteId)),
      _nombrePaciente(std::move(nombrePaciente)),
      _notaInicial(std::move(notaInicial))
{
}

std::size_t NotaGeneralViewArguments::hash() const
{
    return fieldHash(_key) ^ fieldHash(_pacienteId) ^ fieldHash(_nombrePaciente) ^ fieldHash(_notaInicial);
}

// Writes notaInicial in full, so this text carries the content of the note besides the patient's
// name.
QString NotaGeneralViewArguments::toString() const
{
    return Text()
        .field("key", _key)
        .field("pacienteId", _pacienteId)
        .field("nombrePaciente", _nombrePaciente)
        .field("notaInicial", _notaInicial)
        .finish();
}
