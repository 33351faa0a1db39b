#pragma once

// Keeps transcript references typed in a note editor marked with the inline
// attribute "cita", so that they are drawn as links and open the excerpt
// dialog when tapped. The attribute lives only in the editor: markdown never
// carries it.

#include "app_export.h"
#include "text/note_delta.h"

#include <QList>
#include <QString>

#include <optional>

namespace ui {

// The editor's "cita" attribute. Applying it with no value removes it from
// the range. The value of a live reference is "cita:" + its turn orders
// joined by ",".
struct APP_EXPORT CitaAttribute {
    static QString key();
    std::optional<QString> valor;

    static CitaAttribute remover() { return {}; }
    static CitaAttribute con(const QString &valor) { return {valor}; }
    bool operator==(const CitaAttribute &) const = default;
};

// A stretch of the document that carries "cita" with some value.
struct CitaRun {
    int inicio = 0;
    int largo = 0;
    QString valor;
    bool operator==(const CitaRun &) const = default;
};

// What `marcarCitas` needs of an editor controller. Positions count UTF-16
// code units of the document's plain text (an embed counts one).
class APP_EXPORT CitaEditable
{
public:
    virtual ~CitaEditable() = default;
    virtual QString plainText() const = 0;
    // Every text run carrying "cita" with a value, in document order.
    virtual QList<CitaRun> citaRuns() const = 0;
    virtual void formatCita(int inicio, int largo, const CitaAttribute &attribute) = 0;
};

// The changes `marcarCitas` makes: stale marks removed, then references
// (re)marked in text order. Both empty when the document is already right.
struct CitaPlan {
    struct Rango {
        int inicio = 0;
        int largo = 0;
        bool operator==(const Rango &) const = default;
    };
    struct Marca {
        int inicio = 0;
        int largo = 0;
        QString valor;
        bool operator==(const Marca &) const = default;
    };
    QList<Rango> quitar;
    QList<Marca> marcar;
    bool isEmpty() const { return quitar.isEmpty() && marcar.isEmpty(); }
};

APP_EXPORT CitaPlan planCitas(const QString &plainText, const QList<CitaRun> &runs);

// Brings the "cita" marks of the editor's document in line with the
// "(ver …)" references of its text. Leaves the document untouched (and
// emits no change) when nothing needs to change.
APP_EXPORT void marcarCitas(CitaEditable &editor);

// The same on a plain document.
APP_EXPORT void marcarCitas(NoteDelta &documento);

// The "cita" runs of a document, as an editor reports them.
APP_EXPORT QList<CitaRun> citaRunsOf(const NoteDelta &documento);

} // namespace ui
