#pragma once

#include "app_export.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppButton;
class CircleIconButton;
class MonthCalendar;
class NoticeBanner;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class RecurrencePill;
class SectionHeader;
class SelectChip;
class StatusChip;
class StepProgress;
class StickyBottomBar;
class AppAvatar;
class TextLine;
class TurnoManualViewModel;

// The manual booking wizard on "/turno-manual-view": patient, time and
// repetition, one layout at every window size. Every rule lives in the
// model; the view copies the four text fields into its form values and
// updates its widgets in place when the model notifies.
class APP_EXPORT TurnoManualView : public QWidget
{
    Q_OBJECT

public:
    explicit TurnoManualView(TurnoManualViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~TurnoManualView() override;

    TurnoManualViewModel *viewModel() const { return _viewModel; }
    // The field bound to "busqueda", "nombre", "apellido" or "telefono".
    QLineEdit *field(const QString &name) const { return _fields.value(name); }

    // "MD" for "maría de la Paz": the first letter of each of the first two
    // words that have one, upper-cased.
    static QString letrasDe(const QString &name);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *makeField(const QString &name, const QString &key);
    void copyFormValues();
    QWidget *buildPaciente();
    QWidget *buildHorario();
    QWidget *buildRepeticion();
    void refresh();
    void refreshPaciente();
    void refreshHorario();
    // Tab through the time step in reading order, whatever was made last.
    void chainHorario();
    void refreshRepeticion();
    void refreshBar();
    void handleBack();

    TurnoManualViewModel *_viewModel;
    QHash<QString, QLineEdit *> _fields;
    CircleIconButton *_close = nullptr;
    TextLine *_overline = nullptr;
    StepProgress *_progress = nullptr;
    QList<TextLine *> _stepLabels;
    TextLine *_title = nullptr;
    TextLine *_subtitle = nullptr;
    QWidget *_steps = nullptr;
    QList<QWidget *> _stepPages;
    StickyBottomBar *_bar = nullptr;
    TextLine *_error = nullptr;
    AppButton *_atras = nullptr;
    AppButton *_main = nullptr;

    // Patient step.
    QWidget *_buscarBox = nullptr;
    QVBoxLayout *_matchesColumn = nullptr;
    QString _matchesKey;
    NoticeBanner *_noMatchesNotice = nullptr;
    QWidget *_nuevoBox = nullptr;
    QWidget *_elegidoBox = nullptr;
    TextLine *_elegidoNombre = nullptr;
    AppAvatar *_elegidoIniciales = nullptr;
    // Whether the search was showing at the last refresh: the caret goes
    // into it each time it shows again.
    bool _buscando = false;
    int _shownStep = -1;

    // Time step.
    SelectChip *_presencial = nullptr;
    SelectChip *_online = nullptr;
    StatusChip *_durationChip = nullptr;
    MonthCalendar *_calendar = nullptr;
    SectionHeader *_slotsHeader = nullptr;
    TextLine *_fueraDeHorario = nullptr;
    TextLine *_slotsMessage = nullptr;
    QWidget *_slotGridHost = nullptr;
    QWidget *_slotGrid = nullptr;
    QString _slotsKey;

    // Repetition step.
    QList<SelectChip *> _cadenceChips;
    QWidget *_seriesBox = nullptr;
    QList<SelectChip *> _weekdayChips;
    RecurrencePill *_pill = nullptr;
    TextLine *_collision = nullptr;
    TextLine *_seriesCaption = nullptr;
    TextLine *_resumenNombre = nullptr;
    TextLine *_resumenFecha = nullptr;
    TextLine *_resumenDetalle = nullptr;
};
