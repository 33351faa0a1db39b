#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/notes/nota_version_dto.h"

#include <QList>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QVBoxLayout;

// The versions of a note: the current one first ("Actual"), then the earlier
// ones, newest first, each with its date, style and framework.
// Two placeholder rows shimmer while the list loads. A list that could not be
// read says so under the current one, with why and "Reintentar" (never that
// the note has no earlier versions: nobody knows); a retry that fails again
// says when it tried. Choosing a row calls the selection action with that
// version, or with none for the current one.
class APP_EXPORT NoteVersionsSheet : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        models::NotaVersionDto actual;
        std::function<core::Task<QList<models::NotaVersionDto>>()> cargar;
        std::optional<QString> vistaId;
        std::function<void(std::optional<models::NotaVersionDto>)> onSelect;
        bool embedded = true;
    };

    explicit NoteVersionsSheet(Params params, QWidget *parent = nullptr);

    // The date line of a row: "Sin fecha de generación" without a date.
    static QString fecha(const models::NotaVersionDto &version);
    // The style name, then the framework (its name, else the approach).
    static QString estiloYMarco(const models::NotaVersionDto &version);
    bool loading() const { return !_loaded; }

    static QString failedText() { return QStringLiteral("No se pudieron cargar las versiones anteriores."); }

private:
    core::Task<> load();
    void showVersions(const QList<models::NotaVersionDto> &versions);
    void showFailure(const std::exception_ptr &failure);
    void clearList();
    QWidget *row(const models::NotaVersionDto &version, bool current, bool selected, bool placeholder);

    Params _params;
    QVBoxLayout *_list = nullptr;
    QWidget *_placeholders = nullptr;
    bool _loaded = false;
    int _failuresInRow = 0;
    core::AliveToken _alive;
};
