#pragma once

#include <Qt>

#include <optional>
#include <type_traits>

// The integer codes the records carry. On the wire each is a plain integer and
// the server may send values we have no name for; a field of one of these
// types keeps such a value unchanged (an enumeration with a fixed underlying
// type holds any int), so it reads, compares and writes back as it came. Ask
// the predicates below rather than comparing with a single name: several codes
// share a meaning (2 and 4 are both confirmed appointments). Text forms of the
// records print a code as its wire integer.
namespace models {

// The wire integer of a code.
template <class E>
    requires std::is_enum_v<E>
constexpr int codeOf(E value)
{
    return static_cast<int>(value);
}

template <class E>
    requires std::is_enum_v<E>
constexpr std::optional<int> codeOf(const std::optional<E> &value)
{
    return value ? std::optional<int>(codeOf(*value)) : std::nullopt;
}

// The code of a wire integer, kept whether or not it has a name.
template <class E>
    requires std::is_enum_v<E>
constexpr std::optional<E> codeFrom(const std::optional<int> &value)
{
    return value ? std::optional<E>(static_cast<E>(*value)) : std::nullopt;
}

// ---- Appointments -----------------------------------------------------------

// How an appointment takes place, and a patient's usual modality.
enum class Modality : int {
    inPerson = 0, // "Presencial"; so is every value other than 1
    online = 1,   // "Online"
};

constexpr bool isOnline(Modality modality)
{
    return modality == Modality::online;
}

// The state of an appointment. The server defines more codes than these; 4 is
// another confirmed state, and any other code is not yet confirmed ("Por
// confirmar" on the patient side).
enum class ReservationStatus : int {
    // A booking request whose deposit ("seña") is not paid: accepting it
    // first asks the therapist to confirm.
    unpaidRequest = 0,
    // Confirmed; the day's appointments are asked of the server with this code.
    confirmed = 2,
};

constexpr bool isConfirmed(ReservationStatus status)
{
    return codeOf(status) == 2 || codeOf(status) == 4;
}

constexpr bool isUnpaidRequest(ReservationStatus status)
{
    return status == ReservationStatus::unpaidRequest;
}

// How a fixed series of appointments repeats.
enum class RecurrenceCadence : int {
    once = 0,          // "Una vez"
    weekly = 1,        // "Cada semana"
    everyTwoWeeks = 2, // "Cada 2 semanas"
    monthly = 3,       // "Cada mes", on the same n-th weekday
};

constexpr bool repeats(RecurrenceCadence cadence)
{
    return cadence != RecurrenceCadence::once;
}

// How an appointment was paid.
enum class PaymentMethod : int {
    notRecorded = 0,    // "Sin cobro registrado"; so is every value other than 1 and 2
    online = 1,         // "Pagado online"
    cashOrTransfer = 2, // "Efectivo / transferencia"
};

// The weekday of a series, 1 Monday to 7 Sunday; none outside that range, so
// a stray code never shows a recurrence label.
constexpr std::optional<Qt::DayOfWeek> weekdayFromCode(int code)
{
    if (code < 1 || code > 7)
        return std::nullopt;
    return static_cast<Qt::DayOfWeek>(code);
}

// ---- Sessions and transcripts ---------------------------------------------

// Progress of a session's transcription.
enum class EstadoTranscripcion : int {
    grabando = 0,             // "Grabación en curso."
    transcribiendo = 1,       // "Transcribiendo."
    consolidando = 2,         // "Consolidando la transcripción."
    completa = 3,             // "Transcripción completa."
    completaConFaltantes = 4, // "Transcripción con tramos faltantes."
};

// The transcript is final and a note can exist; the wait for it ends.
constexpr bool isTranscripcionFinal(EstadoTranscripcion estado)
{
    return estado == EstadoTranscripcion::completa || estado == EstadoTranscripcion::completaConFaltantes;
}

// State of one tramo's transcript.
enum class EstadoTramo : int {
    pendiente = 0,   // waiting to be processed; also every unknown code
    procesando = 1,  // being transcribed
    transcripto = 2, // transcribed
    silencio = 3,    // processed, no speech found
    fallido = 4,     // transcription failed
};

// The server holds the tramo for good: the upload queue need not send it again.
constexpr bool isTramoSafeOnServer(EstadoTramo estado)
{
    return estado == EstadoTramo::transcripto || estado == EstadoTramo::silencio;
}

// Who speaks in a transcript turn. Any other code is a speaker not yet
// assigned, shown per distinct label as "Hablante 1", "Hablante 2", …
enum class RolTurno : int {
    terapeuta = 1, // "Terapeuta"
    paciente = 2,  // "Paciente"
};

constexpr bool isRolAsignado(RolTurno rol)
{
    return rol == RolTurno::terapeuta || rol == RolTurno::paciente;
}

// ---- Patients ---------------------------------------------------------------

// Standard note style of a patient; screens show unknown codes as SOAP.
enum class EstiloNota : int {
    soap = 0,
    dap = 1,
    birp = 2,
    girp = 3,
};

// Standard therapeutic approach of a patient.
enum class EnfoqueTerapeutico : int {
    integrativo = 0,
    cognitivoConductual = 1,
    psicodinamico = 2,
    act = 3,
    sistemico = 4,
    humanista = 5,
};

} // namespace models
