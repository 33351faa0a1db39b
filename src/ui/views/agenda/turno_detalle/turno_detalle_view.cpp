/*
 * Builds the appointment detail as a full page for the compact layout. The constructor takes one
 * reading of the view model, collects the widgets from top to bottom in a list and hands that list
 * to the screen widget, which becomes the page's sole content. Without a selected appointment the
 * list holds just the top bar and a message. The facts are not refreshed afterwards, so a new
 * selection needs a new page.
 */
#include "ui/views/agenda/turno_detalle/turno_detalle_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_actions.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_view_model.h"
#include "ui/widgets/agenda/recurrence_pill.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Returns a row without a parent; the layout it is added to takes ownership. The fixed 96-pixel
// label column lines the values up from row to row.
QWidget *factRow(const QString &label, const QString &value, const QString &key)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *name = new TextLine(label, AppTextStyles::meta(), PaletteRole::textMuted);
    name->setFixedWidth(96);
    layout->addWidget(name, 0, Qt::AlignTop);
    auto *text = new TextLine(value, AppTextStyles::body(), PaletteRole::text);
    text->setObjectName(key + QStringLiteral("-value"));
    layout->addWidget(text, 1);
    return row;
}

} // namespace

// Takes ownership of the view model, given or created here. The overlay flag is left at false, so
// messageClient() opens the chat without closing this page first.
TurnoDetalleView::TurnoDetalleView(TurnoDetalleViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new TurnoDetalleViewModel)
{
    setObjectName(QStringLiteral("turno-detalle-view"));
    _viewModel->setParent(this);
    TurnoDetalleViewModel *model = _viewModel;
    const auto &row = _viewModel->appointment();
    // Stays empty both when nothing is selected and when the appointment has no number; the title
    // then falls back to "Turno".
    const std::optional<QString> number = row ? row->numberLabel() : std::nullopt;

    AppTopBar::Params bar;
    // Captures the view model rather than the page, as goBack() needs nothing else.
    bar.onLeading = [model] { model->goBack(); };
    bar.leadingIcon = AppIcon(LucideIcons::chevronLeft);
    bar.leadingLabel = QStringLiteral("Volver");
    auto *title = new TextLine(number.value_or(QStringLiteral("Turno")), AppTextStyles::title(), PaletteRole::text);
    title->setObjectName(QStringLiteral("turno-detalle-title"));
    bar.middle = title;
    auto *topBar = new AppTopBar(bar);

    // The order of this list is the order on screen, so each block below must be appended in its
    // place.
    QList<QWidget *> children{topBar};
    if (!row) {
        auto *empty = new TextLine(QStringLiteral("No hay turno seleccionado."), AppTextStyles::meta(),
                                   PaletteRole::textMuted);
        empty->setObjectName(QStringLiteral("turno-detalle-empty"));
        children.append(empty);
    } else {
        auto *name = new TextLine(row->clientName(), AppTextStyles::displayMd(), PaletteRole::text);
        name->setObjectName(QStringLiteral("turno-detalle-client"));
        name->setHeading(true);
        children.append(name);
        if (const std::optional<QString> recurrence = _viewModel->recurrenceLabel()) {
            // The pill sits in a row of its own whose stretch takes the spare width, which keeps
            // the pill at its natural size on the left.
            auto *holder = new QWidget;
            auto *line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(new RecurrencePill(*recurrence));
            line->addStretch(1);
            children.append(holder);
        }
        auto *facts = new QWidget;
        auto *column = new QVBoxLayout(facts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(factRow(QStringLiteral("Fecha"), _viewModel->dateLabel(), "turno-detalle-fecha"));
        column->addWidget(factRow(QStringLiteral("Horario"), _viewModel->timeLabel(), "turno-detalle-horario"));
        column->addWidget(factRow(QStringLiteral("Modalidad"), _viewModel->modalityLabel(), "turno-detalle-modalidad"));
        column->addWidget(factRow(QStringLiteral("Pago"), _viewModel->paymentLabel(), "turno-detalle-pago"));
        // Tested as stored, without trimming: a missing or empty note adds no row.
        const std::optional<QString> note = row->patientNote();
        if (note && !note->isEmpty())
            column->addWidget(factRow(QStringLiteral("Nota"), *note, "turno-detalle-nota"));
        AppCard::Params card;
        card.child = facts;
        card.padding = QMargins(16, 16, 16, 16);
        card.radius = 16;
        children.append(new AppCard(card));
        // Shares this page's view model. With no appointment it is never created and actions()
        // returns null.
        _actions = new TurnoDetalleActions(_viewModel);
        children.append(_actions);
    }
    AppScreen::Params screen;
    screen.children = children;
    screen.topPadding = 16;
    auto *page = new AppScreen(screen);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

TurnoDetalleView::~TurnoDetalleView()
{
    // Must come before the base destructor, which deletes the view model as a child of this page.
    _viewModel->dispose();
}

#include "moc_turno_detalle_view.cpp"
