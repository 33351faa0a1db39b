/*
 * Builds the wide intake form: a column of numbered steps and a card with the patient's fields,
 * the questions and the modality tiles. The card's controls are created once, in the constructor,
 * and write each entry straight to the view model. The view model's changed signal then leads to
 * refresh(), which updates selections, answers and errors in place and rebuilds the rail when its
 * summary differs. Text fields are not rewritten by refresh(); showModelState() does that as well,
 * for when the layout has to catch up with the model.
 */
#include "ui/views/patient_side/intake_form/intake_form_desktop.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patient_side/intake_form/intake_form_view.h"
#include "ui/views/patient_side/intake_form/intake_form_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/desktop_field_grid.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/responsive_box.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/client_choice_tile.h"
#include "ui/widgets/intake_forms/pregunta_admision_input.h"
#include "ui/widgets/patient_side/client_desktop_eyebrow.h"
#include "ui/widgets/common/failure_line.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/patient_desktop_brand_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The current step has primary colours and a tinted row, an active one a soft badge, and an
// upcoming one muted colours. A done step has the current step's badge colours but a check in
// place of its number.
enum class RailState { done, active, current, upcoming };

// The number of a step, drawn by its step; a done step shows a check.
class RailBadge final : public QWidget, public PaintedText
{
public:
    RailBadge(int number, bool done) : _number(number), _done(done) { setFixedSize(24, 24); }
    // A done badge reports no text, since a check is drawn there and not the number.
    QString paintedText() const override { return _done ? QString() : QString::number(_number); }

private:
    int _number;
    bool _done;
};

// One step of the rail: a number badge (a check when done) and the title.
class RailStep final : public QWidget
{
public:
    RailStep(int number, const QString &title, RailState state) : _number(number), _state(state)
    {
        setObjectName(QStringLiteral("intake-rail-step-") + QString::number(number));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(10);
        // The badge has no paint code of its own. The step filters its events and draws it in
        // eventFilter(), which compares the watched object with _badge.
        auto *badge = new RailBadge(number, state == RailState::done);
        row->addWidget(badge);
        _badge = badge;
        badge->installEventFilter(this);
        auto *text = new TextLine(title, state == RailState::current ? AppDesktopText::label().withWeight(700)
                                                                       : AppDesktopText::label(),
                                  state == RailState::upcoming ? PaletteRole::textMuted : PaletteRole::text);
        text->setMaxLines(1);
        text->setElide(true);
        row->addWidget(text, 1);
        // The tint and the bold title that mark the current step are only visual, so the state is
        // also given as an accessible description.
        if (state == RailState::current)
            setAccessibleDescription(QStringLiteral("seleccionado"));
        setAccessibleName(title);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _badge && event->type() == QEvent::Paint) {
            QPainter painter(_badge);
            painter.setRenderHint(QPainter::Antialiasing);
            const AppPalette &palette = AppPalette::current();
            // Within the two colour choices below, done and current are matched first, so lit
            // decides only between active (soft fill, primary ink) and upcoming (border fill,
            // muted ink).
            const bool lit = _state != RailState::upcoming;
            painter.setPen(Qt::NoPen);
            painter.setBrush(_state == RailState::done || _state == RailState::current ? palette.primary
                             : lit                                                       ? palette.primarySoft
                                                                                         : palette.border);
            painter.drawEllipse(QRectF(_badge->rect()));
            const QColor ink = _state == RailState::done || _state == RailState::current ? palette.onPrimary
                               : lit                                                      ? palette.primary
                                                                                          : palette.textMuted;
            if (_state == RailState::done) {
                QPen pen(ink, 2);
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                // The check runs through three points laid out for the fixed 24 by 24 badge, so a
                // change of that size needs new points here and a new centring below.
                painter.drawPolyline(QPolygonF({QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 9)}));
            } else {
                const AppTextStyle style = AppTextStyles::sans(700, 12, 16);
                const QString text = QString::number(_number);
                // Centres the number in the 24 pixel badge. Text 8 wide starts at x = (24 - 8) / 2
                // = 8, and a 16 high line leaves 4 above and below.
                TextLine::paintLine(painter, QPointF((24 - TextLine::advance(text, style)) / 2.0, 4), text, style, ink);
            }
            // Returning true ends the paint event here, so the badge's own handler doesn't run
            // after this drawing.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // Only the current step has a background; the others let what lies behind them show
        // through.
        if (_state != RailState::current)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppPalette::current().primarySoft);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    int _number;
    RailState _state;
    QWidget *_badge;
};

// A thin progress bar.
class ProgressLine final : public QWidget
{
public:
    // The clamp keeps the filled part inside the track: 1.2 is drawn as a full bar and -0.1 as an
    // empty one.
    explicit ProgressLine(double fraction) : _fraction(std::clamp(fraction, 0.0, 1.0))
    {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const AppPalette &palette = AppPalette::current();
        painter.setBrush(palette.border);
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        painter.setBrush(palette.primary);
        // The filled part is drawn over the track from the left, so 0.25 of a bar 240 wide covers
        // 60. The radius of 3 is half the fixed height, which gives round ends.
        painter.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 3, 3);
    }

private:
    double _fraction;
};

// Rail beside the card from 872 wide, above it below that.
class RailAndCard final : public ResponsiveBox
{
public:
    RailAndCard(QWidget *rail, QWidget *card) : _rail(rail), _card(card)
    {
        // Neither widget is put in a Qt layout. They become plain children here and arrange()
        // gives them their geometry.
        rail->setParent(this);
        card->setParent(this);
    }

protected:
    // Works out the height for a width, and moves the widgets only when apply is true. Both uses
    // go through the same sums, so the height reported is the height used.
    int arrange(int width, bool apply) const override
    {
        if (width >= IntakeFormDesktop::kRailFrom) {
            const int railWidth = IntakeFormDesktop::railWidthFor(width);
            // The card takes what the rail and the gap leave. At 1056 the rail is 276 wide, the
            // card starts at 276 + 32 = 308 and is 748 wide.
            const int cardX = railWidth + IntakeFormDesktop::kRailGap;
            const int railHeight = heightOf(_rail, railWidth);
            const int cardHeight = heightOf(_card, width - cardX);
            if (apply) {
                place(_rail, QRect(0, 0, railWidth, railHeight));
                place(_card, QRect(cardX, 0, width - cardX, cardHeight));
            }
            // Side by side, the taller of the two sets the height.
            return qMax(railHeight, cardHeight);
        }
        const int railHeight = heightOf(_rail, width);
        const int cardHeight = heightOf(_card, width);
        if (apply) {
            place(_rail, QRect(0, 0, width, railHeight));
            place(_card, QRect(0, railHeight + 24, width, cardHeight));
        }
        // Stacked, the heights add up with the 24 gap: a rail of 200 over a card of 600 needs 824.
        // The same 24 is in the card's position above, so the two must change together.
        return railHeight + 24 + cardHeight;
    }
    int preferredWidth() const override { return 1056; }

private:
    QPointer<QWidget> _rail;
    QPointer<QWidget> _card;
};

// Returns a box without a parent, which the caller has to put in a layout. The children become the
// box's own as they are added to its column.
QWidget *section(const QString &title, bool required, QList<QWidget *> children)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *heading = new TextLine(title, AppDesktopText::title());
    // The red asterisk only marks the section as required; nothing is checked here.
    if (required)
        heading->setRuns({TextLine::Run{QStringLiteral("*"), AppDesktopText::title(), PaletteRole::danger}});
    column->addWidget(heading);
    for (QWidget *child : children)
        column->addWidget(child);
    return box;
}

} // namespace

int IntakeFormDesktop::railWidthFor(int width)
{
    // One pixel of rail for every five of extra width, by integer division, between 240 and 280.
    // 872 gives 240, 1000 gives 128 / 5 + 240 = 265, and from 1072 on it stays at 280. Widths
    // below 872 also give 240, though arrange() stacks the two there.
    return std::clamp((width - kRailFrom) / 5 + 240, 240, 280);
}

IntakeFormDesktop::IntakeFormDesktop(IntakeFormViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("intake-form-desktop"));
    // The callbacks below capture this plain pointer, so the view model has to outlive every
    // control that can still call them.
    IntakeFormViewModel *vm = viewModel;
    // In preview the bar gets a way back and the preview's title; otherwise it is made without
    // either.
    auto *bar = vm->preview() ? new PatientDesktopBrandBar([vm] { vm->goBack(); }, vm->previewTitle())
                              : new PatientDesktopBrandBar();

    // The rail starts out empty. Its column is kept so that rebuildRail() can fill it, first
    // through the refresh() at the end of this constructor.
    _rail = new QWidget;
    _rail->setObjectName(QStringLiteral("intake-form-rail"));
    _railColumn = new QVBoxLayout(_rail);
    _railColumn->setContentsMargins(0, 0, 0, 0);
    _railColumn->setSpacing(8);

    // The form card.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    QStringList captionParts;
    // An empty form name is left out of the list, so the joined caption doesn't begin with a
    // separator.
    if (!vm->formName().isEmpty())
        captionParts << vm->formName();
    captionParts << vm->therapistName();
    column->addWidget(new ClientDesktopEyebrow(captionParts.join(QStringLiteral(" · "))));
    auto *heading = new TextLine(QStringLiteral("Cuéntanos sobre ti"), AppDesktopText::pageTitle());
    heading->setHeading(true);
    const QString description = vm->formDescription();
    // The form's own description takes the place of this standard text when it has one.
    auto *lead = new TextLine(description.isEmpty()
                                  ? QStringLiteral("Unas preguntas para conocerte antes de la primera sesión. Solo las verá ")
                                        + vm->therapistFirstName() + QLatin1Char('.')
                                  : description,
                              AppDesktopText::body(), PaletteRole::textMuted);
    auto *headingBox = new QWidget;
    auto *headingColumn = new QVBoxLayout(headingBox);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(8);
    headingColumn->addWidget(heading);
    headingColumn->addWidget(lead);
    column->addWidget(headingBox);
    _formError = new FailureLine(IntakeFormViewModel::requiredQuestionsText(), AppDesktopText::body());
    _formError->setObjectName(QStringLiteral("intake-form-error"));
    column->addWidget(_formError);

    // The object names given here are the keys patientData() uses, so a field renamed in one place
    // must be renamed in the other. A missing phone or email starts as an empty field.
    auto *fields = new DesktopFieldGrid(DesktopFieldGrid::Params{
        .children = {IntakeFormView::labelledField(QStringLiteral("Tu nombre"), QStringLiteral("intake-name"),
                                                   vm->patientName(), [vm](const QString &t) { vm->setPatientName(t); }),
                     IntakeFormView::labelledField(QStringLiteral("Apellido"), QStringLiteral("intake-surname"),
                                                   vm->patientSurname(),
                                                   [vm](const QString &t) { vm->setPatientSurname(t); }),
                     IntakeFormView::labelledField(QStringLiteral("Teléfono"), QStringLiteral("intake-phone"),
                                                   vm->patientPhone().value_or(QString()),
                                                   [vm](const QString &t) { vm->setPatientPhone(t); },
                                                   AppTextArea::KeyboardType::phone),
                     IntakeFormView::labelledField(QStringLiteral("Email"), QStringLiteral("intake-email"),
                                                   vm->patientEmail().value_or(QString()),
                                                   [vm](const QString &t) { vm->setPatientEmail(t); },
                                                   AppTextArea::KeyboardType::emailAddress)},
        .columnGap = 16,
        .rowGap = 16,
        .minWidth = 480});
    column->addWidget(section(QStringLiteral("Tus datos"), false, {fields}));

    for (const models::PreguntaAdmision &question : vm->preguntas()) {
        auto *input = new PreguntaAdmisionInput(PreguntaAdmisionInput::Params{
            .pregunta = question,
            .respuesta = vm->answerFor(question),
            .onChanged = [vm](const models::RespuestaPreguntaDto &a) { vm->setAnswer(a); },
            .error = vm->questionError(question),
            .desktop = true});
        // Kept in a list so that refresh() can compare each input's present answer and error with
        // the model's.
        _inputs.append(input);
        column->addWidget(input);
    }

    QList<QWidget *> tiles;
    for (const QString &option : vm->modalityOptions()) {
        // The label serves as the value too: a tap stores it as the modality, and refresh()
        // selects the tile whose label equals the stored one. A label reworded for display would
        // change what is stored.
        auto *tile = new ClientChoiceTile(ClientChoiceTile::Params{.label = option, .onTap = [vm, option] { vm->setModality(option); }});
        tile->setObjectName(QStringLiteral("intake-modality-") + option);
        _tiles.append(tile);
        tiles << tile;
    }
    column->addWidget(section(QStringLiteral("¿Cómo preferís atenderte?"), true, tiles));

    auto *actions = new QWidget;
    auto *actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    auto *back = new AppButton(AppButton::Params{.label = QStringLiteral("Atrás"),
                                                 .onPressed = [vm] { vm->goBack(); },
                                                 .variant = AppButtonVariant::secondary});
    back->setObjectName(QStringLiteral("intake-back"));
    auto *next = new AppButton(AppButton::Params{.label = QStringLiteral("Continuar"), .onPressed = [vm] { vm->next(); }});
    next->setObjectName(QStringLiteral("intake-continue"));
    actionsRow->addWidget(back);
    actionsRow->addStretch(1);
    actionsRow->addWidget(next);
    column->addWidget(actions);
    auto *card = new AppCard(AppCard::Params{.child = body, .padding = QMargins(32, 32, 32, 32)});
    card->setObjectName(QStringLiteral("intake-form-card"));

    auto *page = new ClientDesktopPage(ClientDesktopPage::Params{.header = bar, .children = {new RailAndCard(_rail, card)}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Connected and called last, because refresh() uses the message line, the tiles, the inputs
    // and the rail's column created above.
    connect(vm, &IntakeFormViewModel::changed, this, [this] { refresh(); });
    refresh();
}

void IntakeFormDesktop::showModelState()
{
    // refresh() comes first so that the inputs hold the model's answers before showAnswerText() is
    // called on them. The four patient fields are set by object name, as refresh() doesn't write
    // to them.
    refresh();
    showTexts(this, IntakeFormView::patientData(_vm));
    for (PreguntaAdmisionInput *input : std::as_const(_inputs))
        input->showAnswerText();
}

void IntakeFormDesktop::rebuildRail()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted, the widget
    // first because it is reached through the item. The spacing item has no widget, and deleting
    // null does nothing.
    while (QLayoutItem *item = _railColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!_vm->preview()) {
        _railColumn->addWidget(new ClientDesktopEyebrow(QStringLiteral("Paso ") + QString::number(_vm->currentStep())
                                                        + QStringLiteral(" de ") + QString::number(_vm->totalSteps())));
    }
    // A name of spaces alone counts as missing. Step 1 then stays active and doesn't get its
    // check; the other three fields have no part in this.
    const bool named = !_vm->patientName().trimmed().isEmpty();
    _railColumn->addWidget(new RailStep(1, QStringLiteral("Tus datos"), named ? RailState::done : RailState::active));
    const QString formName = _vm->formName();
    _railColumn->addWidget(new RailStep(2, formName.isEmpty() ? QStringLiteral("Formulario") : formName, RailState::current));
    _railColumn->addWidget(new RailStep(3, QStringLiteral("Horario"), RailState::upcoming));
    // A form without questions gets no progress card.
    const int total = int(_vm->preguntas().size());
    if (total > 0) {
        auto *progressBody = new QWidget;
        auto *progress = new QVBoxLayout(progressBody);
        progress->setContentsMargins(0, 0, 0, 0);
        progress->setSpacing(8);
        // This chooses between two texts. Answers that outlive the window add "se guarda solo" to
        // the count, as in "3 de 8 preguntas · se guarda solo"; otherwise the view model's note
        // gets a line of its own.
        const bool kept = _vm->answersOutliveTheWindow();
        auto *count = new TextLine(QString::number(_vm->answeredCount()) + QStringLiteral(" de ") + QString::number(total)
                                       + (kept ? QStringLiteral(" preguntas · se guarda solo") : QStringLiteral(" preguntas")),
                                   AppDesktopText::meta(), PaletteRole::textMuted);
        count->setObjectName(QStringLiteral("intake-form-progress"));
        progress->addWidget(count);
        if (!kept) {
            auto *keeping = new TextLine(_vm->keepingNote(), AppDesktopText::meta(), PaletteRole::textMuted);
            keeping->setObjectName(QStringLiteral("intake-form-keeping"));
            progress->addWidget(keeping);
        }
        progress->addWidget(new ProgressLine(_vm->answeredFraction()));
        auto *card = new AppCard(AppCard::Params{.child = progressBody, .padding = QMargins(14, 12, 14, 12)});
        _railColumn->addSpacing(8);
        _railColumn->addWidget(card);
    }
}

void IntakeFormDesktop::refresh()
{
    _formError->setFailure(_vm->formError());
    // Compares every tile, so the one chosen before is cleared in the same pass that selects the
    // new one.
    for (ClientChoiceTile *tile : std::as_const(_tiles))
        tile->setSelected(tile->params().label == _vm->modality());
    for (PreguntaAdmisionInput *input : std::as_const(_inputs)) {
        // Works on a copy of the input's parameters, so the question, the callback and the desktop
        // flag are passed back unchanged with the new answer and error.
        PreguntaAdmisionInput::Params params = input->params();
        auto answer = _vm->answerFor(params.pregunta);
        auto error = _vm->questionError(params.pregunta);
        // Only the inputs whose answer or error changed are touched.
        if (answer == params.respuesta && error == params.error)
            continue;
        params.respuesta = std::move(answer);
        params.error = std::move(error);
        input->setParams(params);
    }
    // The rail changes only with the name's presence and the answered count.
    const QString railState = QString::number(int(!_vm->patientName().trimmed().isEmpty())) + QLatin1Char('/')
                              + QString::number(_vm->answeredCount());
    // The summary reads "1/3" with a name and three answers. Typing more letters of the name
    // leaves it the same, so the rail's widgets aren't deleted and made again at each key.
    // _railState starts empty, which no summary equals, so the first refresh() builds the rail.
    if (railState != _railState) {
        _railState = railState;
        rebuildRail();
    }
}
