#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class NuevoPacienteViewModel;

// The failure of the wizard's load, said for what is missing: the habitual
// values, the options (templates and frameworks) or both, each with
// "Reintentar" (which asks again only for what is missing). It shows while
// the last load failed and the part it speaks for has not arrived, and takes
// no room otherwise.
class APP_EXPORT NuevoPacienteAvisoCarga : public QWidget
{
    Q_OBJECT

public:
    enum class Parte {
        // Whichever is missing, in one notice (the top of the compact wizard).
        todo,
        // The habitual values only (where the session terms would be).
        habituales,
        // The templates and frameworks only (where they would be chosen).
        opciones,
    };

    static QString mensajeHabituales() { return QStringLiteral("No se pudieron cargar tus valores habituales de sesión."); }
    static QString mensajeOpciones() { return QStringLiteral("No se pudieron cargar tus plantillas y marcos."); }
    static QString mensajeTodo()
    {
        return QStringLiteral("No se pudieron cargar tus valores habituales de sesión, tus plantillas ni tus marcos.");
    }

    NuevoPacienteAvisoCarga(NuevoPacienteViewModel *viewModel, Parte parte, bool desktop, QWidget *parent = nullptr);

    void sync();

private:
    QWidget *aviso(const QString &name, const QString &message, bool desktop);

    QPointer<NuevoPacienteViewModel> _vm;
    Parte _parte;
    QWidget *_habituales = nullptr;
    QWidget *_opciones = nullptr;
    QWidget *_todo = nullptr;
};
