/*
 * Compares the references found in a text with the "cita" marks it carries and works out the
 * smallest set of removals and markings, reference by reference. planCitas only computes; the two
 * marcarCitas overloads apply its plan to an editor or to a NoteDelta. All positions are UTF-16
 * offsets into the same plain text, so text and runs must be read from the same document state.
 */
#include "text/cita_marking.h"

#include "text/reference_grammar.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace ui {

QString CitaAttribute::key()
{
    return QStringLiteral("cita");
}

CitaPlan planCitas(const QString &plainText, const QList<CitaRun> &runs)
{
    const QList<CitaEnTexto> citas = citasEn(plainText);
    const QString prefix = QStringLiteral("cita:");

    // The value each position carries in a run that still belongs to its reference.
    std::vector<std::optional<QString>> carried(std::size_t(plainText.size()));
    CitaPlan plan;
    for (const CitaRun &run : runs) {
        // Runs with another prefix or no length are neither removed nor counted as valid marks.
        if (!run.valor.startsWith(prefix) || run.largo <= 0)
            continue;
        const int runEnd = run.inicio + run.largo;
        bool covered = false;
        for (const CitaEnTexto &cita : citas) {
            // A run may cover just part of its reference, as when other formatting splits it, but
            // may not reach beyond it. For a reference at 10 to 20, a run from 10 to 22 is removed
            // whole and the reference is then marked again.
            if (cita.valor == run.valor && cita.inicio <= run.inicio && cita.fin >= runEnd) {
                covered = true;
                break;
            }
        }
        if (!covered) {
            plan.quitar.append({run.inicio, run.largo});
            continue;
        }
        for (int p = std::max(0, run.inicio); p < runEnd && p < int(carried.size()); ++p)
            carried[std::size_t(p)] = run.valor;
    }

    for (const CitaEnTexto &cita : citas) {
        bool needsMark = false;
        // One unmarked or differently marked position is enough to mark the whole reference again.
        // Ranges from citasEn index carried directly, so they must lie within plainText.
        for (int p = cita.inicio; p < cita.fin && !needsMark; ++p)
            needsMark = carried[std::size_t(p)] != cita.valor;
        if (needsMark)
            plan.marcar.append({cita.inicio, cita.fin - cita.inicio, cita.valor});
    }
    return plan;
}

void marcarCitas(CitaEditable &editor)
{
    const CitaPlan plan = planCitas(editor.plainText(), editor.citaRuns());
    if (plan.isEmpty())
        return;
    // Removals go first: a stale range can overlap a reference marked below and would otherwise
    // erase the new mark.
    for (const CitaPlan::Rango &rango : plan.quitar)
        editor.formatCita(rango.inicio, rango.largo, CitaAttribute::remover());
    for (const CitaPlan::Marca &marca : plan.marcar)
        editor.formatCita(marca.inicio, marca.largo, CitaAttribute::con(marca.valor));
}

QList<CitaRun> citaRunsOf(const NoteDelta &documento)
{
    QList<CitaRun> runs;
    // Offsets must agree with plainText(): an embed takes one position and so does each line's
    // end. After a line with "ab" and an embed, the next starts at 4.
    int offset = 0;
    for (const NoteLine &line : documento.lines()) {
        for (const NoteLeaf &leaf : line.leaves) {
            if (const auto *run = std::get_if<NoteRun>(&leaf)) {
                if (run->attrs.cita)
                    runs.append({offset, int(run->text.size()), *run->attrs.cita});
                offset += int(run->text.size());
            } else {
                offset += 1;
            }
        }
        offset += 1;
    }
    return runs;
}

void marcarCitas(NoteDelta &documento)
{
    const CitaPlan plan = planCitas(documento.plainText(), citaRunsOf(documento));
    if (plan.isEmpty())
        return;
    QList<NoteDelta::CitaCambio> cambios;
    // Here too removals precede marks, with nullopt standing for removal, and all changes go to
    // the document in one call.
    for (const CitaPlan::Rango &rango : plan.quitar)
        cambios.append({rango.inicio, rango.largo, std::nullopt});
    for (const CitaPlan::Marca &marca : plan.marcar)
        cambios.append({marca.inicio, marca.largo, marca.valor});
    documento.formatCitas(cambios);
}

} // namespace ui
