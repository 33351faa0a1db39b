/*
 * Defines the value objects that carry a route's arguments from the caller to the screen, with the
 * helpers that hash and print them. A caller builds an object, usually from designated
 * initialisers of its Fields, and it travels inside a QVariant until routeArgumentsIn gives back a
 * typed pointer to it. Macros generate the classes that hold only a key and the members the other
 * classes share. Order matters here: the fieldHash and valueText overloads come before the
 * templates that call them, the classes after those helpers, and the metatype declarations last,
 * outside any namespace.
 */
#pragma once

#include "app_export.h"
#include "models/recording/modo_sesion.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/reservation_dto.h"

#include <QMetaType>
#include <QVariant>
#include <QString>

#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>

// The arguments of every screen, one immutable class per route, named after the
// screen class followed by "Arguments". Each starts with `key`, the element key
// (objectName) the screen gets; no caller sets it today. The classes compare
// field by field, hash as the exclusive or of their fields' hashes and print as
// {"key": "null", "pacienteId": "p1"} for diagnostics (the text of an
// appointment or patient includes names: never log it).
//
// Every class but NuevoPacienteListoViewArguments and NotaGeneralViewArguments
// has a constant object with all defaults, `defaults()`, which a route opened
// without arguments receives.

namespace route_arguments {

// The hash an absent value contributes.
inline constexpr std::size_t kAbsentHash = static_cast<std::size_t>(0x5bd1e9955bd1e995ull);

// Stable across runs (never the per-process seeded qHash).
APP_EXPORT std::size_t fieldHash(const QString &value);
// A raw char literal passed to fieldHash would land here, because pointer to bool is a standard
// conversion and ranks above building a QString. Wrap text in a QString first; the same goes for
// valueText.
APP_EXPORT std::size_t fieldHash(bool value);
APP_EXPORT std::size_t fieldHash(int value);
APP_EXPORT std::size_t fieldHash(models::ModoSesion value);

// Takes records that hash themselves, such as ReservationDto and PacienteListaDto. The constraint
// turns away a type without a const hash(), so a new record type used as a field has to provide
// one. How stable the result is depends on that record's own hash().
template<class R>
    requires requires(const R &record) {
        { record.hash() } -> std::convertible_to<std::size_t>;
    }
std::size_t fieldHash(const R &record)
{
    return record.hash();
}

// Has to stay below the other overloads. The call inside is resolved from the names visible at
// this point plus the namespaces of the argument's type, and neither QString nor the models types
// live in route_arguments, so an overload declared further down would not be found for them.
template<class T>
std::size_t fieldHash(const std::optional<T> &value)
{
    // Absent and empty stay apart: no id gives kAbsentHash, while an id of "" gives the string
    // hash of no bytes. This matches the comparison, where an empty optional is not equal to one
    // holding "".
    return value ? fieldHash(*value) : kAbsentHash;
}

// The valueText overloads mirror the fieldHash ones type by type. A new kind of field needs an
// overload in both sets, or a hash() and a toString() of its own.
APP_EXPORT QString valueText(const QString &value);
APP_EXPORT QString valueText(bool value);
APP_EXPORT QString valueText(int value);
APP_EXPORT QString valueText(models::ModoSesion value);

// Counterpart of the constrained fieldHash: a record prints itself, and its whole text becomes the
// value of one field.
template<class R>
    requires requires(const R &record) {
        { record.toString() } -> std::convertible_to<QString>;
    }
QString valueText(const R &record)
{
    return record.toString();
}

// Placed after the overloads it calls, for the same lookup reason as the optional fieldHash.
template<class T>
QString valueText(const std::optional<T> &value)
{
    // The absent value goes through the same quoting as a real one, so it appears as "null" with
    // quotes, just like a string holding that word.
    return value ? valueText(*value) : QStringLiteral("null");
}

// {"name": "value", "other": "null"}
class APP_EXPORT Text
{
public:
    // Only the conversion to text is a template; the joining is done by append, compiled once in
    // the source file.
    template<class T>
    Text &field(const char *name, const T &value)
    {
        append(name, valueText(value));
        // Returning the object lets calls chain on a temporary, as in Text().field("preview",
        // true).finish(), which gives {"preview": "true"}. Do not keep the reference: the
        // temporary is gone at the end of the statement.
        return *this;
    }
    QString finish() const;

private:
    void append(const char *name, const QString &value);

    // The pairs written so far, without the outer braces. append reads its emptiness as "no field
    // yet", so nothing else may be stored here in advance.
    QString _text;
};

} // namespace route_arguments

// ---- Routes whose arguments are the key alone --------------------------------

#define HALVORA_KEY_ONLY_ARGUMENTS(Name)                                                            \
    class APP_EXPORT Name                                                                           \
    {                                                                                               \
    public:                                                                                         \
        static constexpr const char *className = #Name;                                             \
        Name() = default;                                                                           \
        explicit Name(std::optional<QString> key) : _key(std::move(key)) {}                         \
        static const Name &defaults();                                                              \
        const std::optional<QString> &key() const { return _key; }                                  \
        friend bool operator==(const Name &, const Name &) = default;                               \
        std::size_t hash() const { return route_arguments::fieldHash(_key); }                       \
        QString toString() const { return route_arguments::Text().field("key", _key).finish(); }    \
        friend std::size_t qHash(const Name &arguments, std::size_t seed = 0)                        \
        {                                                                                           \
            return arguments.hash() ^ seed;                                                         \
        }                                                                                           \
                                                                                                    \
    private:                                                                                        \
        std::optional<QString> _key;                                                                \
    };

// Each line makes a separate class even though the content is identical, and this is what lets a
// QVariant tell one route's arguments from another's. With no key, each hashes to kAbsentHash and
// prints as {"key": "null"}. The macro already ends with the class's semicolon. A new line here
// also needs its defaults() in the source file and its metatype declaration at the end.
HALVORA_KEY_ONLY_ARGUMENTS(StartupViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(TodayViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(PatientsViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(TransferPatientViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(IntakeScheduleViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(IntakeSentViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ReferPatientViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(AgendaViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(LoginViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(MoreViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(GeneralSettingsViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(IdiomaViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(PlantillasNotaViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(MarcosTerapeuticosViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ConfiguracionesViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(MercadoPagoViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(MiSuscripcionViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(FormulariosAdmisionViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(DisponibilidadViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(EditarDiaViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(DiasLibresViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(BloqueosViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(TurnoDetalleViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(NotificacionesViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(NoMolestarViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(NoMolestarDiaViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ClientPendingIntakeViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(RoleChooserViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(WaitingTherapistViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ProfessionalApplyViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(InReviewViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ClientChatViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ClientHomeViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ChatViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(NuevoPacienteViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(TurnoManualViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ComunidadViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(ClientSessionsViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(PendingUploadsViewArguments)
HALVORA_KEY_ONLY_ARGUMENTS(InvitarColegasViewArguments)

#undef HALVORA_KEY_ONLY_ARGUMENTS

// ---- Routes with arguments ---------------------------------------------------
//
// Built with designated initialisers of their Fields, for example
// PatientDetailViewArguments({.pacienteId = id, .seccionInicial = 2}).

#define HALVORA_ARGUMENTS_COMMON(Name)                                                              \
    static constexpr const char *className = #Name;                                                 \
    friend bool operator==(const Name &, const Name &) = default;                                   \
    std::size_t hash() const;                                                                       \
    QString toString() const;                                                                       \
    friend std::size_t qHash(const Name &arguments, std::size_t seed = 0)                            \
    {                                                                                               \
        return arguments.hash() ^ seed;                                                             \
    }

class APP_EXPORT SessionPrepViewArguments
{
public:
    // Must stay an aggregate: giving it a constructor would stop the designated initialisers from
    // compiling. C++ also requires designators in declaration order, so reordering the members
    // breaks callers that name more than one of them.
    struct Fields {
        std::optional<QString> key;
        std::optional<models::ReservationDto> reservation;

        // Needed by the outer class, whose defaulted operator== compares _f; without this one the
        // outer operator would be deleted. It covers new members by itself, provided their types
        // can be compared.
        friend bool operator==(const Fields &, const Fields &) = default;
    };
    SessionPrepViewArguments() = default;
    // Takes the fields by value and moves them in, so a temporary passed by the caller is not
    // copied again. Being explicit, it keeps a bare Fields from turning into route arguments
    // unnoticed.
    explicit SessionPrepViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const SessionPrepViewArguments &defaults();

    // The accessors that return references point into this object, so what they return lasts only
    // as long as it does. Copy the value if a screen needs it after the arguments are gone.
    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<models::ReservationDto> &reservation() const { return _f.reservation; }

    // Adds the comparison, the hash and the text. qHash is a friend found through the argument's
    // type, which lets QHash and QSet use the class as a key; it mixes the container's seed in,
    // while hash() itself stays unseeded. hash() and toString() are only declared here and need
    // their definitions in the source file.
    HALVORA_ARGUMENTS_COMMON(SessionPrepViewArguments)

private:
    Fields _f;
};

class APP_EXPORT SessionRecordingViewArguments
{
public:
    // pacienteId, pacienteNombre and wavPath share one type, so the compiler would not notice a
    // swap between them. Naming them in the designated initialisers is what keeps them apart.
    struct Fields {
        std::optional<QString> key;
        std::optional<models::ReservationDto> reservation;
        std::optional<QString> pacienteId;
        std::optional<QString> pacienteNombre;
        // An enum has no default value of its own, so the initialiser is required: defaults()
        // builds a const object and would not compile without it. Arguments made without a mode
        // therefore mean microfono.
        models::ModoSesion modo = models::ModoSesion::microfono;
        // A WAV file to transcribe, given with `modo` archivo.
        std::optional<QString> wavPath;
        // Always present, unlike the optionals above, so it contributes 1231 or 1237 to the hash
        // and never kAbsentHash.
        bool procesarInmediato = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    SessionRecordingViewArguments() = default;
    explicit SessionRecordingViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const SessionRecordingViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<models::ReservationDto> &reservation() const { return _f.reservation; }
    const std::optional<QString> &pacienteId() const { return _f.pacienteId; }
    const std::optional<QString> &pacienteNombre() const { return _f.pacienteNombre; }
    // Returned by value, as are the other small scalars in these classes; only the larger fields
    // are handed out by reference.
    models::ModoSesion modo() const { return _f.modo; }
    const std::optional<QString> &wavPath() const { return _f.wavPath; }
    bool procesarInmediato() const { return _f.procesarInmediato; }

    HALVORA_ARGUMENTS_COMMON(SessionRecordingViewArguments)

private:
    Fields _f;
};

class APP_EXPORT SessionNoteViewArguments
{
public:
    struct Fields {
        std::optional<QString> key;
        // Absent and "" are two different values, both for == and for the hash, so turn a missing
        // id into std::nullopt and not into an empty string.
        std::optional<QString> sesionId;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    SessionNoteViewArguments() = default;
    explicit SessionNoteViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const SessionNoteViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<QString> &sesionId() const { return _f.sesionId; }

    HALVORA_ARGUMENTS_COMMON(SessionNoteViewArguments)

private:
    Fields _f;
};

class APP_EXPORT PatientDetailViewArguments
{
public:
    struct Fields {
        std::optional<QString> key;
        std::optional<QString> pacienteId;
        // 0 timeline, 1 admission, 2 configuration (the screen clamps it).
        int seccionInicial = 0;

        // The section takes part in the comparison: patient "p1" at section 0 and "p1" at section
        // 2 are different arguments, although they concern the same patient.
        friend bool operator==(const Fields &, const Fields &) = default;
    };
    PatientDetailViewArguments() = default;
    explicit PatientDetailViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const PatientDetailViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<QString> &pacienteId() const { return _f.pacienteId; }
    int seccionInicial() const { return _f.seccionInicial; }

    HALVORA_ARGUMENTS_COMMON(PatientDetailViewArguments)

private:
    Fields _f;
};

class APP_EXPORT AskAiViewArguments
{
public:
    // Has the same shape as the fields of other classes with a single id, yet each class keeps its
    // own Fields, so one route's fields cannot be passed to another by mistake.
    struct Fields {
        std::optional<QString> key;
        std::optional<QString> pacienteId;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    AskAiViewArguments() = default;
    explicit AskAiViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const AskAiViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<QString> &pacienteId() const { return _f.pacienteId; }

    HALVORA_ARGUMENTS_COMMON(AskAiViewArguments)

private:
    Fields _f;
};

class APP_EXPORT IntakeWelcomeViewArguments
{
public:
    struct Fields {
        std::optional<QString> key;
        // A therapist looking at their own intake.
        bool preview = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    IntakeWelcomeViewArguments() = default;
    explicit IntakeWelcomeViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const IntakeWelcomeViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    bool preview() const { return _f.preview; }

    HALVORA_ARGUMENTS_COMMON(IntakeWelcomeViewArguments)

private:
    Fields _f;
};

class APP_EXPORT IntakeFormViewArguments
{
public:
    struct Fields {
        std::optional<QString> key;
        // False in defaults(), whereas navigateToIntakeFormView makes its caller state the value
        // each time.
        bool preview = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    IntakeFormViewArguments() = default;
    explicit IntakeFormViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const IntakeFormViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    bool preview() const { return _f.preview; }

    HALVORA_ARGUMENTS_COMMON(IntakeFormViewArguments)

private:
    Fields _f;
};

class APP_EXPORT BookingRequestViewArguments
{
public:
    struct Fields {
        std::optional<QString> key;
        // Absent when the requests are opened in general.
        std::optional<models::ReservationDto> reservation;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    BookingRequestViewArguments() = default;
    explicit BookingRequestViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const BookingRequestViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<models::ReservationDto> &reservation() const { return _f.reservation; }

    HALVORA_ARGUMENTS_COMMON(BookingRequestViewArguments)

private:
    Fields _f;
};

class APP_EXPORT PlantillaNotaEditorViewArguments
{
public:
    // The two ways to name a template are separate optionals, and which one is present selects the
    // case. Setting neither is a valid state and the one defaults() returns.
    struct Fields {
        std::optional<QString> key;
        // An own template.
        std::optional<QString> plantillaId;
        // The code of a standard note style.
        std::optional<int> estiloEstandar;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    PlantillaNotaEditorViewArguments() = default;
    explicit PlantillaNotaEditorViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const PlantillaNotaEditorViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<QString> &plantillaId() const { return _f.plantillaId; }
    const std::optional<int> &estiloEstandar() const { return _f.estiloEstandar; }

    HALVORA_ARGUMENTS_COMMON(PlantillaNotaEditorViewArguments)

private:
    Fields _f;
};

class APP_EXPORT MarcoTerapeuticoEditorViewArguments
{
public:
    // Built like the fields of the note template editor: an own entry is named by a string id and
    // a standard one by an integer code, so the two kinds cannot be confused.
    struct Fields {
        std::optional<QString> key;
        // An own framework.
        std::optional<QString> marcoId;
        // The code of a standard therapeutic approach.
        std::optional<int> enfoqueEstandar;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    MarcoTerapeuticoEditorViewArguments() = default;
    explicit MarcoTerapeuticoEditorViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const MarcoTerapeuticoEditorViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<QString> &marcoId() const { return _f.marcoId; }
    const std::optional<int> &enfoqueEstandar() const { return _f.enfoqueEstandar; }

    HALVORA_ARGUMENTS_COMMON(MarcoTerapeuticoEditorViewArguments)

private:
    Fields _f;
};

class APP_EXPORT FormularioAdmisionEditorViewArguments
{
public:
    struct Fields {
        std::optional<QString> key;
        // Absent for a new form.
        std::optional<QString> formularioId;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    FormularioAdmisionEditorViewArguments() = default;
    explicit FormularioAdmisionEditorViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const FormularioAdmisionEditorViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    // Returns the optional itself and not its content, so the reader has to check for the new-form
    // case before using the id.
    const std::optional<QString> &formularioId() const { return _f.formularioId; }

    HALVORA_ARGUMENTS_COMMON(FormularioAdmisionEditorViewArguments)

private:
    Fields _f;
};

class APP_EXPORT ChatThreadViewArguments
{
public:
    // A thread can be named by either id. Both have the same type and the same weight in the hash,
    // so ask the accessors which one is present and do not infer it from the value.
    struct Fields {
        std::optional<QString> key;
        std::optional<QString> reservationId;
        std::optional<QString> conversationId;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    ChatThreadViewArguments() = default;
    explicit ChatThreadViewArguments(Fields fields) : _f(std::move(fields)) {}
    static const ChatThreadViewArguments &defaults();

    const std::optional<QString> &key() const { return _f.key; }
    const std::optional<QString> &reservationId() const { return _f.reservationId; }
    const std::optional<QString> &conversationId() const { return _f.conversationId; }

    HALVORA_ARGUMENTS_COMMON(ChatThreadViewArguments)

private:
    Fields _f;
};

// Required: the route cannot be opened without them.
class APP_EXPORT NuevoPacienteListoViewArguments
{
public:
    // There is no default constructor, hence no defaults(). The four summaries are all QString and
    // are passed by position, so the compiler accepts them in any order: keep to sessions,
    // reminders, notes, general note. key comes last so that callers can leave it out, although it
    // is the first member and the first field printed.
    NuevoPacienteListoViewArguments(models::PacienteListaDto paciente, QString sesionesResumen,
                                    QString recordatoriosResumen, QString notasResumen, QString notaGeneralResumen,
                                    std::optional<QString> key = std::nullopt);

    const std::optional<QString> &key() const { return _key; }
    const models::PacienteListaDto &paciente() const { return _paciente; }
    const QString &sesionesResumen() const { return _sesionesResumen; }
    const QString &recordatoriosResumen() const { return _recordatoriosResumen; }
    const QString &notasResumen() const { return _notasResumen; }
    const QString &notaGeneralResumen() const { return _notaGeneralResumen; }

    // The shared macro also fits a class without Fields, because the defaulted comparison simply
    // walks the members below. hash() and toString() are still written by hand, so a new member
    // must be added to both.
    HALVORA_ARGUMENTS_COMMON(NuevoPacienteListoViewArguments)

private:
    // Members are initialised in this order, whatever the order of the constructor's parameters.
    // Keep the initialiser list in step with it to avoid compiler warnings.
    std::optional<QString> _key;
    models::PacienteListaDto _paciente;
    QString _sesionesResumen;
    QString _recordatoriosResumen;
    QString _notasResumen;
    QString _notaGeneralResumen;
};

// Required: the route cannot be opened without them. `notaInicial` is empty
// when the patient has no general note yet.
class APP_EXPORT NotaGeneralViewArguments
{
public:
    // Three strings in a row, taken by position: id, name, note. They are passed by value and
    // moved in, so a caller that is done with its string can move it here without a copy.
    NotaGeneralViewArguments(QString pacienteId, QString nombrePaciente, QString notaInicial,
                             std::optional<QString> key = std::nullopt);

    const std::optional<QString> &key() const { return _key; }
    const QString &pacienteId() const { return _pacienteId; }
    const QString &nombrePaciente() const { return _nombrePaciente; }
    // An empty string, not an absent optional, stands for "no note yet", so check it with
    // isEmpty().
    const QString &notaInicial() const { return _notaInicial; }

    HALVORA_ARGUMENTS_COMMON(NotaGeneralViewArguments)

private:
    std::optional<QString> _key;
    QString _pacienteId;
    QString _nombrePaciente;
    // Empty or not, it counts in the comparison, so the same patient opened with two different
    // note texts gives unequal arguments.
    QString _notaInicial;
};

#undef HALVORA_ARGUMENTS_COMMON

// The argument object a route was opened with, when it is of class
// `Arguments`; nullptr otherwise. Works for the two classes without a default
// object too, which QVariant::value cannot produce.
template<class Arguments>
const Arguments *routeArgumentsIn(const QVariant &arguments)
{
    // The match is exact, with no conversion: a variant holding PatientDetailViewArguments gives
    // nullptr when asked for AskAiViewArguments, and so does an invalid variant. The check must
    // come before the cast, which would otherwise read the storage as the wrong class.
    if (arguments.metaType() != QMetaType::fromType<Arguments>())
        return nullptr;
    // Points into the variant's own storage, so the caller neither owns nor deletes it. It holds
    // only while that variant lives unchanged; called on a temporary QVariant, it dangles after
    // the statement.
    return static_cast<const Arguments *>(arguments.constData());
}

// Declares each argument class to Qt's type system under its own name. The macro specialises a Qt
// template, so it has to stand at global scope and after the full class definition. The two
// classes without a default constructor are listed too; they are read back through
// routeArgumentsIn. Add a line here for every new argument class.
Q_DECLARE_METATYPE(StartupViewArguments)
Q_DECLARE_METATYPE(TodayViewArguments)
Q_DECLARE_METATYPE(SessionPrepViewArguments)
Q_DECLARE_METATYPE(SessionRecordingViewArguments)
Q_DECLARE_METATYPE(SessionNoteViewArguments)
Q_DECLARE_METATYPE(PatientsViewArguments)
Q_DECLARE_METATYPE(PatientDetailViewArguments)
Q_DECLARE_METATYPE(AskAiViewArguments)
Q_DECLARE_METATYPE(TransferPatientViewArguments)
Q_DECLARE_METATYPE(IntakeWelcomeViewArguments)
Q_DECLARE_METATYPE(IntakeFormViewArguments)
Q_DECLARE_METATYPE(IntakeScheduleViewArguments)
Q_DECLARE_METATYPE(IntakeSentViewArguments)
Q_DECLARE_METATYPE(BookingRequestViewArguments)
Q_DECLARE_METATYPE(ReferPatientViewArguments)
Q_DECLARE_METATYPE(AgendaViewArguments)
Q_DECLARE_METATYPE(LoginViewArguments)
Q_DECLARE_METATYPE(MoreViewArguments)
Q_DECLARE_METATYPE(GeneralSettingsViewArguments)
Q_DECLARE_METATYPE(IdiomaViewArguments)
Q_DECLARE_METATYPE(PlantillasNotaViewArguments)
Q_DECLARE_METATYPE(PlantillaNotaEditorViewArguments)
Q_DECLARE_METATYPE(MarcosTerapeuticosViewArguments)
Q_DECLARE_METATYPE(MarcoTerapeuticoEditorViewArguments)
Q_DECLARE_METATYPE(ConfiguracionesViewArguments)
Q_DECLARE_METATYPE(MercadoPagoViewArguments)
Q_DECLARE_METATYPE(MiSuscripcionViewArguments)
Q_DECLARE_METATYPE(FormulariosAdmisionViewArguments)
Q_DECLARE_METATYPE(FormularioAdmisionEditorViewArguments)
Q_DECLARE_METATYPE(DisponibilidadViewArguments)
Q_DECLARE_METATYPE(EditarDiaViewArguments)
Q_DECLARE_METATYPE(DiasLibresViewArguments)
Q_DECLARE_METATYPE(BloqueosViewArguments)
Q_DECLARE_METATYPE(TurnoDetalleViewArguments)
Q_DECLARE_METATYPE(NotificacionesViewArguments)
Q_DECLARE_METATYPE(NoMolestarViewArguments)
Q_DECLARE_METATYPE(NoMolestarDiaViewArguments)
Q_DECLARE_METATYPE(ClientPendingIntakeViewArguments)
Q_DECLARE_METATYPE(RoleChooserViewArguments)
Q_DECLARE_METATYPE(WaitingTherapistViewArguments)
Q_DECLARE_METATYPE(ProfessionalApplyViewArguments)
Q_DECLARE_METATYPE(InReviewViewArguments)
Q_DECLARE_METATYPE(ClientChatViewArguments)
Q_DECLARE_METATYPE(ClientHomeViewArguments)
Q_DECLARE_METATYPE(ChatViewArguments)
Q_DECLARE_METATYPE(ChatThreadViewArguments)
Q_DECLARE_METATYPE(NuevoPacienteViewArguments)
Q_DECLARE_METATYPE(TurnoManualViewArguments)
Q_DECLARE_METATYPE(NuevoPacienteListoViewArguments)
Q_DECLARE_METATYPE(NotaGeneralViewArguments)
Q_DECLARE_METATYPE(ComunidadViewArguments)
Q_DECLARE_METATYPE(ClientSessionsViewArguments)
Q_DECLARE_METATYPE(PendingUploadsViewArguments)
Q_DECLARE_METATYPE(InvitarColegasViewArguments)
