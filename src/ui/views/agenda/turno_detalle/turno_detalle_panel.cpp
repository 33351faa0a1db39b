/*
 * Builds the desktop side panel for the appointment the agenda has selected. The constructor reads
 * the view model once and picks one of two bodies: a short message when nothing is selected, or
 * the header texts, fact rows and action buttons. No signal is connected here, so the facts keep
 * the values they had at construction. The panel owns its view model, passed in or created, and
 * shares it with the actions widget.
 */
#include "ui/views/agenda/turno_detalle/turno_detalle_panel.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_actions.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_view_model.h"
#include "ui/widgets/agenda/recurrence_pill.h"
#include "ui/widgets/common/desktop_side_panel.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One fact: the label in a 104-pixel column beside its value, over a subtle rule.
class InfoRow : public QWidget
{
public:
    // The key names the row and, with a suffix, its value text: "turno-detalle-pago" also gives
    // "turno-detalle-pago-value".
    InfoRow(const QString &label, const QString &value, const QString &key)
    {
        setObjectName(key);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 12, 0, 12);
        row->setSpacing(0);
        auto *name = new TextLine(label, AppDesktopText::metaStrong(), PaletteRole::textMuted);
        name->setFixedWidth(104);
        row->addWidget(name, 0, Qt::AlignTop);
        auto *text = new TextLine(value, AppDesktopText::body(), PaletteRole::text);
        text->setObjectName(key + QStringLiteral("-value"));
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The rule fills the last pixel row, y = 44 in a row 45 high, inside the 12-pixel bottom
        // margin and so clear of the texts.
        painter.fillRect(QRect(0, height() - 1, width(), 1), AppPalette::current().surfaceMuted);
    }
};

} // namespace

// Reparenting makes the panel the owner of the view model, so a caller that passes one in must not
// delete it.
TurnoDetallePanel::TurnoDetallePanel(TurnoDetalleViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new TurnoDetalleViewModel)
{
    setObjectName(QStringLiteral("turno-detalle-panel"));
    _viewModel->setParent(this);
    // With this flag messageClient() closes the panel before it opens the chat; openSessionPrep()
    // hands the flag on to its helper.
    _viewModel->setShownAsOverlay(true);
    TurnoDetalleViewModel *model = _viewModel;
    DesktopSidePanel::Params params;
    params.onClose = [model] { model->goBack(); };
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // This reference points at the agenda's own selection, so use it here and don't store it.
    const auto &row = _viewModel->appointment();
    if (!row) {
        params.title = QStringLiteral("Turno");
        auto *empty = new TextLine(QStringLiteral("No hay turno seleccionado."), AppDesktopText::body(),
                                   PaletteRole::textMuted);
        empty->setObjectName(QStringLiteral("turno-detalle-empty"));
        column->addWidget(empty);
    } else {
        const std::optional<QString> number = row->numberLabel();
        params.eyebrow = number ? QStringLiteral("Turno ") + *number : QStringLiteral("Turno");
        params.title = row->clientName();
        params.subtitle = _viewModel->dateLabel() + QStringLiteral(" · ") + _viewModel->timeLabel();
        if (const std::optional<QString> recurrence = _viewModel->recurrenceLabel())
            column->addWidget(new RecurrencePill(*recurrence), 0, Qt::AlignLeft);
        auto *facts = new QWidget;
        auto *factsColumn = new QVBoxLayout(facts);
        factsColumn->setContentsMargins(0, 0, 0, 0);
        factsColumn->setSpacing(0);
        factsColumn->addWidget(new InfoRow(QStringLiteral("Fecha"), _viewModel->dateLabel(), "turno-detalle-fecha"));
        factsColumn->addWidget(new InfoRow(QStringLiteral("Horario"), _viewModel->timeLabel(), "turno-detalle-horario"));
        factsColumn->addWidget(
            new InfoRow(QStringLiteral("Modalidad"), _viewModel->modalityLabel(), "turno-detalle-modalidad"));
        factsColumn->addWidget(new InfoRow(QStringLiteral("Pago"), _viewModel->paymentLabel(), "turno-detalle-pago"));
        // Trimming first means a note of blanks gets no row.
        const QString note = row->patientNote().value_or(QString()).trimmed();
        if (!note.isEmpty())
            factsColumn->addWidget(new InfoRow(QStringLiteral("Nota"), note, "turno-detalle-nota"));
        column->addWidget(facts);
        // Created only when an appointment is selected; otherwise actions() returns null and
        // callers must check for it.
        _actions = new TurnoDetalleActions(_viewModel);
        column->addWidget(_actions);
    }
    column->addStretch(1);
    params.body = body;
    auto *panel = new DesktopSidePanel(params);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

TurnoDetallePanel::~TurnoDetallePanel()
{
    // Runs while the view model still exists: QWidget's destructor deletes the children after this
    // body.
    _viewModel->dispose();
}

#include "moc_turno_detalle_panel.cpp"
