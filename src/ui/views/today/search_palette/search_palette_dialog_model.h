#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/shared/paciente_lista_dto.h"

#include <QList>
#include <QString>

#include <optional>

class PacientesApiService;

// The patient search palette's state for one opening: every patient of the
// therapist, loaded page by page and sorted by folded name, filtered locally
// as the therapist types (at most eight results), with a highlighted row the
// arrow keys move.
class APP_EXPORT SearchPaletteDialogModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr int maxResults = 8;

    // The locator's patients client unless one is given.
    explicit SearchPaletteDialogModel(PacientesApiService *pacientes = nullptr, QObject *parent = nullptr);

    const QList<models::PacienteListaDto> &patients() const { return _patients; }
    const QString &query() const { return _query; }
    int highlight() const { return _highlight; }
    bool loadFailed() const { return _loadFailed; }
    // Pages are still arriving.
    bool loading() const { return isBusy(); }

    core::Task<> load();
    // "Reintentar", and the connection coming back after a list that failed for want of it.
    core::Task<> reload() override { return load(); }
    QList<models::PacienteListaDto> results() const;
    std::optional<models::PacienteListaDto> highlightedPatient() const;
    void setQuery(const QString &query);
    void moveHighlight(int step);
    // What a load does with the patients it gathered: sorted by folded name,
    // the names folded once for every later keystroke.
    void applyPatients(QList<models::PacienteListaDto> patients);

    // Lower case with the Spanish accents, ñ and ç folded; other characters kept.
    static QString normalize(const QString &text);

private:
    core::Task<> _fetch();

    PacientesApiService *_pacientes;
    QList<models::PacienteListaDto> _patients;
    // The folded names of `_patients`, made once per load.
    QStringList _folded;
    QString _query;
    int _highlight = 0;
    bool _loadFailed = false;
};
