/*
 * Loads the patients page by page and answers the palette's questions about them from memory. A
 * load passes everything gathered so far to applyPatients(), which keeps the patients and their
 * folded names as two lists in the same order; results() filters over those, and the highlight is
 * an index into what it returns. The filtered list is not stored, so each reader gets it from the
 * current query and patients.
 */
#include "ui/views/today/search_palette/search_palette_dialog_model.h"

#include "core/service_locator.h"
#include "services/patients/pacientes_api_service.h"

#include <QSet>

#include <algorithm>
#include <numeric>

using models::PacienteListaDto;

SearchPaletteDialogModel::SearchPaletteDialogModel(PacientesApiService *pacientes, QObject *parent)
    : core::BaseViewModel(parent),
      _pacientes(pacientes ? pacientes
                           : (core::locator().isRegistered<PacientesApiService>() ? &core::locator().get<PacientesApiService>()
                                                                                  : nullptr))
{
}

QString SearchPaletteDialogModel::normalize(const QString &text)
{
    // The two strings are read in pairs, so they must keep the same length and order: in “Peña”, ñ
    // is at 22 in the first, and 22 in the second is n, which gives “pena”.
    static const QString from = QStringLiteral("áàäâãéèëêíìïîóòöôõúùüûñç");
    static const QString to = QStringLiteral("aaaaaeeeeiiiiooooouuuunc");
    QString folded = text.toLower();
    // Every folded letter is one UTF-16 unit; surrogate pairs never match one.
    for (QChar &c : folded) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return folded;
}

core::Task<> SearchPaletteDialogModel::load()
{
    _loadFailed = false;
    const QString key = modelKey();
    core::Task<> fetch = _fetch();
    co_await runBusy(key, std::move(fetch));
}

core::Task<> SearchPaletteDialogModel::_fetch()
{
    if (!_pacientes) {
        _loadFailed = true;
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    // Every page, 100 at a time, until a short page, the announced total, or a
    // page that brings no patient not seen yet (a server that ignores the skip).
    QList<PacienteListaDto> all;
    QSet<QString> seen;
    int skip = 0;
    try {
        while (true) {
            const std::optional<QString> noFilter;
            const models::PagedResultDto<PacienteListaDto> page = co_await _pacientes->list(noFilter, skip);
            // The model may have been destroyed during the wait, so this is checked before a
            // member is touched again.
            if (!alive)
                co_return;
            int fresh = 0;
            for (const PacienteListaDto &patient : page.items())
                if (!seen.contains(patient.id())) {
                    seen.insert(patient.id());
                    all.append(patient);
                    ++fresh;
                }
            // Each page shows at once, so a name already loaded can be picked.
            applyPatients(all);
            notifyListeners();
            skip += int(page.items().size());
            // With 250 patients the pages hold 100, 100 and 50, and the short third one ends the
            // loop; with 200 the announced total ends it after the second. A total of 0 is taken
            // as not announced.
            if (fresh == 0 || page.items().size() < PacientesApiService::listMaxResultCount
                || (page.totalCount() > 0 && int(all.size()) >= page.totalCount()))
                break;
        }
    } catch (...) {
        if (!alive)
            co_return;
        _loadFailed = true;
        // Kept as the model's failed load: its reason and "Reintentar" show,
        // and a list that failed for want of a connection loads again by
        // itself once the server answers.
        throw;
    }
}

void SearchPaletteDialogModel::applyPatients(QList<PacienteListaDto> patients)
{
    QStringList folded;
    folded.reserve(patients.size());
    for (const PacienteListaDto &patient : std::as_const(patients))
        folded.append(normalize(patient.nombreCompleto()));
    // The order is sorted as indexes, so patients and folded names can be rearranged alike: Óscar,
    // Ana, Pablo gives 1, 0, 2. Equal names keep the order they came in.
    std::vector<qsizetype> order(std::size_t(patients.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&folded](qsizetype a, qsizetype b) {
        return QStringView(folded.at(a)).compare(QStringView(folded.at(b)), Qt::CaseSensitive) < 0;
    });
    _patients.clear();
    _folded.clear();
    for (const qsizetype index : order) {
        _patients.append(patients.at(index));
        _folded.append(folded.at(index));
    }
}

QList<PacienteListaDto> SearchPaletteDialogModel::results() const
{
    // Blanks around the query are dropped; with nothing left, the first eight patients by name are
    // given.
    const QString needle = normalize(_query.trimmed());
    QList<PacienteListaDto> found;
    for (qsizetype i = 0; i < _patients.size() && found.size() < maxResults; ++i)
        if (needle.isEmpty() || _folded.at(i).contains(needle))
            found.append(_patients.at(i));
    return found;
}

std::optional<PacienteListaDto> SearchPaletteDialogModel::highlightedPatient() const
{
    const QList<PacienteListaDto> found = results();
    if (found.isEmpty())
        return std::nullopt;
    return found.at(std::clamp(_highlight, 0, int(found.size()) - 1));
}

void SearchPaletteDialogModel::setQuery(const QString &query)
{
    _query = query;
    _highlight = 0;
    notifyListeners();
}

void SearchPaletteDialogModel::moveHighlight(int step)
{
    const QList<PacienteListaDto> found = results();
    if (found.isEmpty())
        return;
    // Stops at both ends without wrapping: with three results, a step down from 2 stays at 2.
    _highlight = std::clamp(_highlight + step, 0, int(found.size()) - 1);
    notifyListeners();
}
