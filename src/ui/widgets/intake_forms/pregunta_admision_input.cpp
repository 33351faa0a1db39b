/*
 * Shows one question with the input that suits its type and reports answers through onChanged. The
 * constructor stacks title, optional description, input and error line; buildInput picks a text
 * area, the date field or a set of choices. A change goes out through send, which leaves the
 * stored answer alone; the marks and the date follow when setParams brings the new answer.
 * setParams either refreshes the input in place, keeping the focus, or replaces it when the
 * question or the desktop flag differs. _marcadas holds the ticked options between taps, and
 * _choices the widgets whose marks are redrawn.
 */
#include "ui/widgets/intake_forms/pregunta_admision_input.h"

#include "core/async.h"
#include "core/service_locator.h"
#include "platform/date_picker.h"
#include "time/clinic_time.h"
#include "time/spanish_dates.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/desktop_field_grid.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/failure_line.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/intake_forms/client_choice_tile.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

using models::TipoPregunta;

namespace {

// The date field: the chosen day in words ("5 de marzo de 1990"), or "Elegir
// fecha"; a tap opens the calendar on that day (today without one) and sends
// the picked day as year-month-day. A date of birth cannot lie ahead.
class _FechaInput : public TapSurface
{
public:
    // As tall as the kit's one-line text field.
    static constexpr int kHeight = int(AppTextArea::kLineHeight) + 2 * InputFrame::kPaddingV;

    _FechaInput(std::optional<QString> texto, bool birthDate, std::function<void(const QString &)> onPicked,
                QWidget *parent = nullptr)
        : TapSurface(WithoutAction::inert, parent), _birthDate(birthDate), _onPicked(std::move(onPicked))
    {
        setObjectName(QStringLiteral("intake-fecha"));
        setAccessibleRole(QAccessible::Button);
        setFixedHeight(kHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setTexto(std::move(texto));
        // The action reads chosen() at the moment of the tap, so the calendar opens on the latest
        // date given to setTexto. pick is static and gets copies of what it needs, because the
        // field can be deleted while the calendar is open.
        setAction([this] {
            core::spawn(pick(this, chosen(), _birthDate, _onPicked), "PreguntaAdmisionInput.fecha");
        });
    }

    // The answer's text as stored; the field shows it in words.
    void setTexto(std::optional<QString> texto)
    {
        _texto = std::move(texto);
        const QDate day = chosen();
        // A date that parses is put into words: 1990-03-05 becomes "5 de marzo de 1990". Text that
        // does not parse is shown trimmed, as it came. A missing or blank answer leaves _shown
        // empty, which the placeholder, its muted colour and the accessible name all depend on.
        _shown = day.isValid() ? inWords(day) : _texto.value_or(QString()).trimmed();
        setAccessibleName(_shown.isEmpty() ? QStringLiteral("Elegir fecha")
                                           : QStringLiteral("Fecha elegida: ") + _shown);
        update();
    }

    QString shownText() const { return _shown.isEmpty() ? QStringLiteral("Elegir fecha") : _shown; }

    QSize sizeHint() const override { return QSize(220, kHeight); }
    QSize minimumSizeHint() const override { return QSize(120, kHeight); }

    static QString inWords(QDate day)
    {
        return QString::number(day.day()) + QStringLiteral(" de ") + spanish_dates::monthName(day.month())
            + QStringLiteral(" de ") + QString::number(day.year());
    }

    static core::Task<> pick(QPointer<QWidget> context, QDate chosen, bool birthDate,
                             std::function<void(const QString &)> onPicked)
    {
        const QDate today = ClinicTime::now().date();
        const QDate first(1900, 1, 1);
        // A birth date ends at today; other dates reach 1 January five years on, so any day in
        // 2025 gives 2030-01-01.
        const QDate last = birthDate ? today : QDate(today.year() + 5, 1, 1);
        // The clamp keeps the opening day inside the limits: a stored 1890-05-02 opens on
        // 1900-01-01, and a birth date stored in the future opens on today.
        const QDate initial = std::clamp(chosen.isValid() ? chosen : today, first, last);
        platform::DatePicker &picker = core::locator().get<platform::DatePicker>();
        QWidget *where = context.data();
        const std::optional<QDate> picked = co_await picker.pickDate(where, initial, first, last);
        // Must come before any use of context and before onPicked, whose lambda in buildInput
        // captures the PreguntaAdmisionInput that owns the field.
        if (!context)
            co_return;
        // The keys come back to the field the calendar was opened from.
        context->activateWindow();
        context->setFocus(Qt::OtherFocusReason);
        if (!picked)
            co_return;
        // Zero padding gives the ISO form that chosen() parses: 5 March 1990 is sent as
        // 1990-03-05.
        onPicked(QStringLiteral("%1-%2-%3")
                     .arg(picked->year(), 4, 10, QLatin1Char('0'))
                     .arg(picked->month(), 2, 10, QLatin1Char('0'))
                     .arg(picked->day(), 2, 10, QLatin1Char('0')));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
        // Drawn as the kit's text fields are, so the form's fields match.
        QPainterPath shape;
        shape.addRoundedRect(box, InputFrame::kRadius, InputFrame::kRadius);
        painter.fillPath(shape, palette.surface);
        painter.setPen(QPen(palette.borderStrong, 1));
        painter.drawPath(shape);
        paintStateLayer(painter, shape, palette.text);
        painter.setFont(AppTextArea::textStyle().font());
        painter.setPen(_shown.isEmpty() ? palette.textMuted : palette.text);
        painter.drawText(rect().adjusted(InputFrame::kPaddingH, 0, -44, 0), Qt::AlignVCenter | Qt::AlignLeft, shownText());
        AppIcon(LucideIcons::calendar).paint(painter, QRectF(width() - 40, 0, 24, height()), 18, palette.textMuted);
        paintFocusRing(painter, shape);
    }

private:
    // An invalid QDate stands for no answer as well as for text that is not an ISO date.
    QDate chosen() const { return _texto ? QDate::fromString(_texto->trimmed(), Qt::ISODate) : QDate(); }

    bool _birthDate;
    std::optional<QString> _texto;
    QString _shown;
    std::function<void(const QString &)> _onPicked;
};

// A scale of more than five numbers in two even rows (0 to 10: six and
// five), so no number is left alone on a line of its own.
QWidget *evenRows(const QList<QWidget *> &numbers)
{
    // Rounds up, so the first row takes the extra number: 11 numbers give 6 columns, 7 give 4.
    const int columns = int((numbers.size() + 1) / 2);
    return new DesktopFieldGrid(
        DesktopFieldGrid::Params{.children = numbers, .columns = columns, .columnGap = 8, .rowGap = 8, .minWidth = 0});
}

// A question asking for a date of birth, by its text.
bool asksForBirthDate(const models::PreguntaAdmision &pregunta)
{
    const QString text = pregunta.pregunta().toLower();
    return text.contains(QStringLiteral("nacimiento")) || text.contains(QStringLiteral("naciste"));
}

// Drops every character a number field does not take.
QString soloNumero(const QString &, const QString &after)
{
    // Digits, dot, comma and minus stay, so "12,5 kg" becomes "12,5". The expression is static so
    // it is compiled once rather than on every edit.
    static const QRegularExpression otros(QStringLiteral("[^0-9.,-]"));
    QString kept = after;
    kept.remove(otros);
    return kept;
}

} // namespace

PreguntaAdmisionInput::PreguntaAdmisionInput(Params params, QWidget *parent)
    : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("pregunta-input-") + claveDe(_params.pregunta));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(10);

    const bool desktop = _params.desktop;
    auto *title = new TextLine(this);
    title->setObjectName(QStringLiteral("pregunta-input-title"));
    const AppTextStyle titleStyle = AppTextStyles::sans(700, desktop ? 16 : 15, 22);
    QList<TextLine::Run> runs = {{_params.pregunta.pregunta(), titleStyle, PaletteRole::text}};
    if (_params.pregunta.obligatoria())
        runs.append({desktop ? QStringLiteral("*") : QStringLiteral(" *"), titleStyle, PaletteRole::danger});
    title->setRuns(runs);
    _column->addWidget(title);
    if (!_params.pregunta.descripcion().isEmpty()) {
        auto *description = new TextLine(_params.pregunta.descripcion(),
                                         desktop ? AppDesktopText::meta() : AppTextStyles::meta(),
                                         PaletteRole::textMuted, this);
        description->setObjectName(QStringLiteral("pregunta-input-description"));
        _column->addWidget(description);
    }
    buildInput();
    // No room until the question is refused; then it keeps its room once the
    // answer is mended, so the questions below stay under the pointer.
    _error = new FailureLine(QString(), desktop ? AppDesktopText::meta() : AppTextStyles::meta(), this);
    _error->setObjectName(QStringLiteral("pregunta-input-error"));
    _column->addWidget(_error);
    _error->setFailure(_params.error);
    _error->setVisible(_error->keepsRoom());
}

// The key that send puts on the answer. A question without an id is known by its text, so such
// questions need different texts to get different keys.
QString PreguntaAdmisionInput::claveDe(const models::PreguntaAdmision &pregunta)
{
    return pregunta.id().value_or(pregunta.pregunta());
}

void PreguntaAdmisionInput::setParams(Params params)
{
    // Compared before the move below, which overwrites the old question and leaves params without
    // its content.
    const bool sameQuestion = params.pregunta == _params.pregunta && params.desktop == _params.desktop;
    _params = std::move(params);
    _error->setFailure(_params.error);
    _error->setVisible(_error->keepsRoom());
    if (!sameQuestion) {
        // Another question: its input from scratch.
        // Later: the change may come from inside a click on the old input.
        _column->removeWidget(_input);
        // Deletion waits for the event loop, so the old input is hidden now, or it would stay on
        // screen beside the new one.
        _input->hide();
        _input->deleteLater();
        _input = nullptr;
        buildInput();
        _column->removeWidget(_error);
        _column->addWidget(_error);
        return;
    }
    // The same question keeps its widgets. A text area is left as it is, so typing is not
    // disturbed; showAnswerText is the way to put the stored answer into it.
    refreshInput();
}

void PreguntaAdmisionInput::showAnswerText()
{
    // Acts on text areas only, since the cast fails for dates and choices. No stored answer, or
    // one without text, empties the field.
    if (auto *field = qobject_cast<AppTextArea *>(_input))
        field->setText(_params.respuesta ? _params.respuesta->texto().value_or(QString()) : QString());
}

void PreguntaAdmisionInput::send(std::optional<QString> texto, QStringList valores)
{
    if (!_params.onChanged)
        return;
    const models::RespuestaPreguntaDto answer({claveDe(_params.pregunta), std::move(texto), std::move(valores)});
    _params.onChanged(answer);
}

// Toggles one option in _marcadas and sends the full list, not the change. With A and B ticked, a
// tap on A sends B; another tap on A sends B, A. Working on _marcadas lets a second tap build on
// the first even if setParams has not come in between.
void PreguntaAdmisionInput::tapCasilla(const QString &opcion)
{
    if (_marcadas.contains(opcion))
        _marcadas.removeAll(opcion);
    else
        _marcadas.append(opcion);
    send(std::nullopt, _marcadas);
}

void PreguntaAdmisionInput::buildInput()
{
    const models::PreguntaAdmision &p = _params.pregunta;
    const std::optional<QString> texto = _params.respuesta ? _params.respuesta->texto() : std::nullopt;
    _marcadas = _params.respuesta ? _params.respuesta->valores() : QStringList();
    // The input goes above the error line. With a description, the constructor has 2 items and no
    // error line yet, so it goes at 2; from setParams there are 3 with the error line, so again 2.
    // That holds only if the old input has left the layout first.
    const int at = _column->count() - (_column->indexOf(_error) >= 0 ? 1 : 0);
    // Drops pointers to the previous input's choices, which are about to be deleted; an empty list
    // also tells refreshInput that there are no marks to draw.
    _choices.clear();
    switch (p.tipo()) {
    case TipoPregunta::textoCorto:
    case TipoPregunta::parrafo:
    case TipoPregunta::numero: {
        AppTextArea::Params field;
        field.initialValue = texto.value_or(QString());
        // The question shown above names the answer field for screen readers.
        field.hint = p.pregunta();
        field.onChanged = [this](const QString &text) { send(text); };
        if (p.tipo() == TipoPregunta::parrafo) {
            field.minLines = _params.desktop ? 3 : 5;
            field.maxLines = _params.desktop ? std::optional<int>(8) : std::nullopt;
        } else {
            field.minLines = 1;
            field.maxLines = 1;
        }
        if (p.tipo() == TipoPregunta::numero) {
            field.keyboardType = AppTextArea::KeyboardType::decimalNumber;
            field.inputFormatters = {soloNumero};
        }
        _input = new AppTextArea(field);
        break;
    }
    case TipoPregunta::fecha:
        _input = new _FechaInput(texto, asksForBirthDate(p), [this](const QString &date) { send(date); });
        break;
    case TipoPregunta::opcionUnica:
    case TipoPregunta::lista:
    case TipoPregunta::casillas:
    case TipoPregunta::escala: {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        // Set before buildChoices, which finds its column through _input's layout.
        _input = box;
        buildChoices();
        break;
    }
    }
    if (_input->objectName().isEmpty())
        _input->setObjectName(QStringLiteral("pregunta-input-field"));
    _column->insertWidget(at, _input);
}

// The choices (options or scale numbers) with the marks of the current answer.
QList<QPair<QString, bool>> PreguntaAdmisionInput::choiceStates() const
{
    const models::PreguntaAdmision &p = _params.pregunta;
    const TipoPregunta tipo = p.tipo();
    const std::optional<QString> texto = _params.respuesta ? _params.respuesta->texto() : std::nullopt;
    const QStringList marcadas = _params.respuesta ? _params.respuesta->valores() : QStringList();
    QList<QPair<QString, bool>> choices; // label, selected
    if (tipo == TipoPregunta::escala) {
        // Without limits the scale runs from 1 to 5. A minimum above the maximum yields no
        // choices.
        const int minimo = p.minimo().value_or(1);
        const int maximo = p.maximo().value_or(5);
        bool ok = false;
        // The ok flag prevents a false mark: with no answer actual is 0, which would otherwise
        // select the 0 of a scale from 0 to 10. Text that is not a whole number marks nothing
        // either.
        const int actual = texto ? texto->toInt(&ok) : 0;
        for (int n = minimo; n <= maximo; ++n)
            choices.append({QString::number(n), ok && actual == n});
    } else {
        // Checkboxes look the option up in valores; the other types compare it with the single
        // text, and a missing text equals no option.
        for (const QString &opcion : p.opciones())
            choices.append({opcion, tipo == TipoPregunta::casillas ? marcadas.contains(opcion) : texto == opcion});
    }
    return choices;
}

// The current answer drawn on the input already there: the date in the field,
// the marks on the choices. Nothing is built again, so the focus stays on the
// choice the person just answered with.
void PreguntaAdmisionInput::refreshInput()
{
    // A dynamic_cast because _FechaInput has no Q_OBJECT macro, which qobject_cast needs.
    if (auto *fecha = dynamic_cast<_FechaInput *>(_input)) {
        fecha->setTexto(_params.respuesta ? _params.respuesta->texto() : std::nullopt);
        return;
    }
    if (_choices.isEmpty())
        return;
    // Takes the stored answer over the local ticks, so the next tap starts from what the owner
    // holds.
    _marcadas = _params.respuesta ? _params.respuesta->valores() : QStringList();
    const QList<QPair<QString, bool>> states = choiceStates();
    // Pairs by position, which works because buildChoices fills _choices in the order choiceStates
    // gives. Both sizes are checked before indexing.
    for (qsizetype i = 0; i < _choices.size() && i < states.size(); ++i) {
        if (auto *chip = qobject_cast<SelectChip *>(_choices[i]))
            chip->setSelected(states[i].second);
        else if (auto *tile = qobject_cast<ClientChoiceTile *>(_choices[i]))
            tile->setSelected(states[i].second);
    }
}

void PreguntaAdmisionInput::buildChoices()
{
    const models::PreguntaAdmision &p = _params.pregunta;
    const TipoPregunta tipo = p.tipo();
    auto *column = qobject_cast<QVBoxLayout *>(_input->layout());
    _marcadas = _params.respuesta ? _params.respuesta->valores() : QStringList();
    const QList<QPair<QString, bool>> choices = choiceStates();
    _choices.clear();
    // Makes one choice's tap handler, with its own copy of the label, since it runs after the
    // loops below have ended. A scale number goes out as text, "3" for instance.
    const auto onTap = [this, tipo](const QString &label) {
        return [this, tipo, label] {
            if (tipo == TipoPregunta::casillas)
                tapCasilla(label);
            else
                send(label);
        };
    };

    const bool labels = tipo == TipoPregunta::escala && (p.etiquetaMinimo() || p.etiquetaMaximo());
    if (labels && !_params.desktop) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // A missing label still takes its half of the row, so the other stays at its own end.
        auto *low = new TextLine(p.etiquetaMinimo().value_or(QString()), AppTextStyles::caption(), PaletteRole::textMuted);
        auto *high = new TextLine(p.etiquetaMaximo().value_or(QString()), AppTextStyles::caption(), PaletteRole::textMuted);
        high->setAlignment(Qt::AlignRight);
        h->addWidget(low, 1);
        h->addWidget(high, 1);
        row->setObjectName(QStringLiteral("pregunta-input-scale-labels"));
        column->addWidget(row);
    }
    if (_params.desktop) {
        QList<QWidget *> tiles;
        for (const auto &[label, selected] : choices) {
            auto *tile = new ClientChoiceTile({label, selected, onTap(label), tipo == TipoPregunta::casillas});
            tile->setObjectName(QStringLiteral("choice-") + label);
            tiles.append(tile);
            _choices.append(tile);
        }
        // Five numbers or fewer stay in one wrapping row; a scale from 0 to 5 has six and becomes
        // two rows of three.
        if (tipo == TipoPregunta::escala && tiles.size() > 5) {
            column->addWidget(evenRows(tiles));
        } else if (tipo == TipoPregunta::escala) {
            auto *row = new WrapRow({tiles, 8, 8});
            for (QWidget *tile : tiles)
                tile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            column->addWidget(row);
        } else {
            for (QWidget *tile : tiles)
                column->addWidget(tile);
        }
        if (labels) {
            // Names the ends together with their numbers: a scale from 1 to 5 with Poco and Mucho
            // reads "1: Poco · 5: Mucho", and with the upper label alone "5: Mucho".
            QStringList parts;
            if (p.etiquetaMinimo())
                parts.append(QStringLiteral("%1: %2").arg(p.minimo().value_or(1)).arg(*p.etiquetaMinimo()));
            if (p.etiquetaMaximo())
                parts.append(QStringLiteral("%1: %2").arg(p.maximo().value_or(5)).arg(*p.etiquetaMaximo()));
            auto *caption = new TextLine(parts.join(QStringLiteral(" · ")), AppDesktopText::caption(),
                                         PaletteRole::textMuted);
            caption->setObjectName(QStringLiteral("pregunta-input-scale-caption"));
            column->addWidget(caption);
        }
    } else {
        QList<QWidget *> chips;
        for (const auto &[label, selected] : choices) {
            auto *chip = new SelectChip({label, selected, onTap(label), nullptr});
            chip->setObjectName(QStringLiteral("choice-") + label);
            chips.append(chip);
            _choices.append(chip);
        }
        if (tipo == TipoPregunta::escala && chips.size() > 5) {
            column->addWidget(evenRows(chips));
        } else {
            column->addWidget(new WrapRow({chips, 8, 8}));
        }
    }
}

#include "moc_pregunta_admision_input.cpp"
