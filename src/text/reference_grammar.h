#pragma once

// How notes and assistant answers cite the session transcript: "(ver 12)",
// bare "(3, 5-6)", quotes of what was said with or without turn numbers.
// Every screen that shows or edits such texts goes through these functions,
// so the citation rules live in one place. Pure text processing, QtCore only.

#include "app_export.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace ui {

// Plain text between citations.
struct NotePlain {
    QString texto;
    bool operator==(const NotePlain &) const = default;
};

// A literal quote of the transcript, marks included, with the turns it cites
// (empty when it cites none).
struct NoteQuote {
    QString texto;
    QList<qint64> ordenes;
    bool operator==(const NoteQuote &) const = default;
};

// A turn reference shown as a label such as "[ ver 12 ]".
struct NoteRef {
    QString etiqueta;
    QList<qint64> ordenes;
    bool operator==(const NoteRef &) const = default;
};

// One piece of a parsed note text: exactly one of the three kinds above.
using NoteSpan = std::variant<NotePlain, NoteQuote, NoteRef>;

// A "(ver …)" reference found in editor text. Offsets count UTF-16 code units,
// as editor positions do.
struct CitaEnTexto {
    int inicio = 0;
    int fin = 0;
    QList<qint64> ordenes;
    QString valor;
    bool operator==(const CitaEnTexto &) const = default;
};

// What the last keystroke means for the quote picker; the chosen reference
// then replaces 0, 4 or 1 typed characters respectively.
enum class DisparadorCita { ninguno, ver, numeral };

// Splits a note or answer text into plain text, quotes and references.
// `maxOrden` is the transcript's last turn order; without it only "(ver …)"
// references (and quotes followed by one) are recognised.
APP_EXPORT QList<NoteSpan> parseNoteText(const QString &text,
                                         std::optional<qint64> maxOrden = std::nullopt);

// The turn orders of one reference token, or of its numbers part.
APP_EXPORT QList<qint64> ordenesOf(const QString &token);

// The label a "(ver …)" or bare-numbers token shows, e.g. "[ ver 3 5–7 ]".
APP_EXPORT QString etiqueta(const QString &token);

// The reference inserted into a note for one turn: "(ver N)".
APP_EXPORT QString citaDeOrden(qint64 orden);

// Every "(ver …)" reference of the editor's plain text, in text order.
APP_EXPORT QList<CitaEnTexto> citasEn(const QString &text);

// Whether the text just inserted opens the quote picker.
APP_EXPORT DisparadorCita disparadorCita(const QString &insertado, const QString &antesDelCursor);

// Positions (indexes into the transcript) of the turns the excerpt dialog
// shows for the cited orders: the cited turns with ten turns of context on
// each side, in ascending turn order.
APP_EXPORT std::vector<std::size_t> excerptPosiciones(const QList<qint64> &ordenesDeTurnos,
                                                      const QList<qint64> &citados);

namespace detail {

// The citation tokens of a text, as found before classification: exposed so
// the scanner can be checked against the equivalent regular expression.
enum class CitaTokenKind { parenthesisedQuotes, verReference, bareNumbers, quote };
struct CitaToken {
    CitaTokenKind kind;
    qsizetype start;
    qsizetype end;
    bool operator==(const CitaToken &) const = default;
};
APP_EXPORT QList<CitaToken> citaTokens(QStringView text);

template<typename Turno>
qint64 ordenDeTurno(const Turno &turno)
{
    if constexpr (requires { turno.orden(); })
        return static_cast<qint64>(turno.orden());
    else
        return static_cast<qint64>(turno.orden);
}
} // namespace detail

// The transcript turns (in transcript order) to show for the cited orders.
// Works with any turn record that exposes its `orden`.
template<typename Turno>
std::vector<Turno> excerptTurnos(const std::vector<Turno> &turnos, const QList<qint64> &citados)
{
    QList<qint64> ordenes;
    ordenes.reserve(qsizetype(turnos.size()));
    for (const Turno &turno : turnos)
        ordenes.append(detail::ordenDeTurno(turno));
    std::vector<Turno> result;
    for (std::size_t position : excerptPosiciones(ordenes, citados))
        result.push_back(turnos[position]);
    return result;
}

template<typename Turno>
QList<Turno> excerptTurnos(const QList<Turno> &turnos, const QList<qint64> &citados)
{
    QList<qint64> ordenes;
    ordenes.reserve(turnos.size());
    for (const Turno &turno : turnos)
        ordenes.append(detail::ordenDeTurno(turno));
    QList<Turno> result;
    for (std::size_t position : excerptPosiciones(ordenes, citados))
        result.append(turnos[qsizetype(position)]);
    return result;
}

} // namespace ui
