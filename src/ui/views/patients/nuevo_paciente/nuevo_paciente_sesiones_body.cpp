/*
 * Builds the session terms as a grid of fields and keeps them in step with the view model. The
 * constructor creates the widgets once and wires changes to the view model's setters; refresh()
 * then copies the stored values back into the widgets, so the view model is the one source of the
 * values. The price is the exception: its field edits the view model's own text controller and
 * needs no copying. The view model is used without a null check, in refresh() and in the
 * callbacks, so it must outlive this widget.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_sesiones_body.h"

#include "ui/theme/app_text_styles.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_aviso_carga.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_campos.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using nuevo_paciente::Campo;
using nuevo_paciente::CampoTexto;
using nuevo_paciente::Grilla;

NuevoPacienteSesionesBody::NuevoPacienteSesionesBody(NuevoPacienteViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("nuevo-paciente-sesiones"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _aviso = new NuevoPacienteAvisoCarga(viewModel, NuevoPacienteAvisoCarga::Parte::habituales, true);
    outer->addWidget(_aviso);
    _terminos = new QWidget;
    outer->addWidget(_terminos);
    auto *column = new QVBoxLayout(_terminos);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The duration tabs start empty because their choices depend on the therapist's habitual
    // duration. `_duraciones` also starts empty while the view model offers at least five values,
    // so the first refresh() fills them.
    _duracion = new SegmentedTabs({});
    _duracion->setObjectName(QStringLiteral("nuevo-paciente-duracion"));
    _duracionCampo = new Campo(QStringLiteral("Duración de la sesión"), false, _duracion);
    auto *precio = new CampoTexto(QStringLiteral("nuevo-paciente-precio"), viewModel->precioController(), QStringLiteral("0"));
    precio->setPrefix(QStringLiteral("$"));
    // Both separators, dot and comma, are in the pattern; the text becomes a number only when the
    // view model parses it.
    precio->setAllowed(QStringLiteral("[0-9.,]"));
    // Tab order is the stored value: index 0 is in person and 1 is online, the number that the
    // view model's summary and create request read.
    _modalidad = new SegmentedTabs({{QStringLiteral("Presencial"), QStringLiteral("Online")},
                                    0,
                                    [this](int index) { _vm->setModalidad(index); },
                                    {QStringLiteral("nuevo-paciente-presencial"), QStringLiteral("nuevo-paciente-online")}});
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QWidget;
    auto *textsColumn = new QVBoxLayout(texts);
    textsColumn->setContentsMargins(0, 0, 0, 0);
    textsColumn->setSpacing(2);
    textsColumn->addWidget(new TextLine(QStringLiteral("Recordatorio por WhatsApp"), AppTextStyles::title(), PaletteRole::text));
    _recordatorioLinea = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    textsColumn->addWidget(_recordatorioLinea);
    rowLayout->addWidget(texts, 1);
    _recordatorio = new AppSwitch({true, [this](bool value) { _vm->setRecordatorio(value); },
                                   QStringLiteral("Recordatorio por WhatsApp")});
    _recordatorio->setObjectName(QStringLiteral("nuevo-paciente-recordatorio"));
    rowLayout->addWidget(_recordatorio);
    column->addWidget(new Grilla({_duracionCampo,
                                  new Campo(QStringLiteral("Precio por sesión"), false, precio,
                                            QStringLiteral("Si tiene un arancel diferencial, ponlo acá")),
                                  new Campo(QStringLiteral("Modalidad habitual"), false, _modalidad), row},
                                 Qt::AlignVCenter));
}

void NuevoPacienteSesionesBody::refresh()
{
    // Received or not: nothing in between reads as the therapist's own values.
    _terminos->setVisible(_vm->habitualesRecibidos());
    const QList<int> duraciones = _vm->duraciones();
    // The tabs are rebuilt only when the list of durations changed. With a habitual duration of 40
    // the list is 30, 40, 45, 50, 60, 90, and a chosen 40 selects index 1.
    if (duraciones != _duraciones) {
        _duraciones = duraciones;
        QStringList labels;
        QStringList keys;
        for (int minutos : duraciones) {
            labels.append(QString::number(minutos) + QStringLiteral(" min"));
            keys.append(QStringLiteral("nuevo-paciente-duracion-%1").arg(minutos));
        }
        // The callback looks the index up in `_duraciones`, which must therefore be updated before
        // the tabs. An index outside the list falls back to the current duration and so changes
        // nothing.
        _duracion->setParams({labels, int(duraciones.indexOf(_vm->duracion())),
                              [this](int index) { _vm->setDuracion(_duraciones.value(index, _vm->duracion())); },
                              keys});
    }
    // The chosen duration can change while the list stays the same, so the selection is set again
    // outside the rebuild.
    _duracion->setSelectedIndex(int(_duraciones.indexOf(_vm->duracion())));
    _duracionCampo->setHelp(QStringLiteral("Tu duración habitual: ") + QString::number(_vm->duracionHabitual())
                            + QStringLiteral(" min"));
    _modalidad->setSelectedIndex(_vm->modalidad());
    _recordatorioLinea->setText(QStringLiteral("Le llega un mensaje ") + QString::number(_vm->horasRecordatorio())
                                + QStringLiteral(" h antes de cada sesión"));
    _recordatorio->setValue(_vm->recordatorio());
}

#include "moc_nuevo_paciente_sesiones_body.cpp"
