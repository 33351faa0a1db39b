/*
 * Shows a growing, numbered list of reasoning steps inside an AI block. New parameters go to sync,
 * which compares them with the steps on screen, builds widgets for the added tail and passes each
 * finished row to the step list. The list places rows at its known width and reports changes
 * through a callback, which refits the scroll box when there is one. `_rows` and `_shown` of the
 * card run in parallel: index i in both is the step numbered i + 1.
 */
#include "ui/widgets/notes/razonamiento_desktop.h"

#include "text/reasoning_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_spinner.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int kSpacing = 10;
}

// The step rows one under another, each placed once at a width: a new step is
// measured and placed below the last, and the others stay as they are.
class RazonamientoDesktop::StepList final : public QWidget
{
public:
    explicit StepList(std::function<void()> onHeight) : _onHeight(std::move(onHeight))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Until the first resize the width is -1, so a row is merely collected here and resizeEvent
    // gives it its place.
    void append(QWidget *row)
    {
        row->setParent(this);
        _rows.append(row);
        if (_width > 0) {
            const int h = rowHeight(row, _width);
            row->setGeometry(0, _bottom + (_rows.size() > 1 ? kSpacing : 0), _width, h);
            // The row is already in `_rows`, so a size of 1 means it is the first and takes no
            // gap. Rows of 20 and 30 px land at 0 and 30 and leave `_bottom` at 60.
            _bottom += (_rows.size() > 1 ? kSpacing : 0) + h;
        }
        row->show();
        changed();
    }

    void clear()
    {
        // The widgets live on until the event loop runs again, but leaving `_rows` now keeps them
        // out of later measuring.
        for (QWidget *row : std::as_const(_rows))
            row->deleteLater();
        _rows.clear();
        _bottom = 0;
        changed();
    }

    // The total at the width laid out; other widths are measured row by row.
    int heightAt(int width) const
    {
        if (width == _width)
            return _bottom;
        int total = 0;
        // Each row adds a gap, one too many in the end: 20 and 30 px give 70, less 10 is 60, the
        // same total `_bottom` holds.
        for (QWidget *row : _rows)
            total += rowHeight(row, width) + kSpacing;
        return _rows.isEmpty() ? 0 : total - kSpacing;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightAt(width); }
    QSize sizeHint() const override { return {240, heightAt(_width > 0 ? _width : 240)}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // changed() can lead the parent to resize this widget again; stopping when the width is
        // the same keeps that from going round in circles.
        if (event->size().width() == _width)
            return;
        // Laid out again only when the width changes.
        _width = event->size().width();
        int y = 0;
        for (QWidget *row : std::as_const(_rows)) {
            const int h = rowHeight(row, _width);
            row->setGeometry(0, y, _width, h);
            y += h + kSpacing;
        }
        _bottom = _rows.isEmpty() ? 0 : y - kSpacing;
        changed();
    }

private:
    static int rowHeight(QWidget *row, int width)
    {
        return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    }

    // The layout above learns of a new hint through updateGeometry; a scroll box of fixed height
    // would not follow it, hence the callback as well.
    void changed()
    {
        updateGeometry();
        _onHeight();
    }

    std::function<void()> _onHeight;
    QList<QWidget *> _rows;
    int _width = -1;
    int _bottom = 0;
};

RazonamientoDesktop::RazonamientoDesktop(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("razonamiento-desktop"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    _empty = new TextLine(QStringLiteral("Preparando la nota a partir de la transcripción."), AppTextStyles::body(),
                          PaletteRole::textMuted);
    column->addWidget(_empty);
    _list = new StepList([this] { fitScroll(); });
    _list->setObjectName(QStringLiteral("razonamiento-pasos"));
    if (_params.maxAlto > 0) {
        _scroll = new AppScrollArea;
        _scroll->setObjectName(QStringLiteral("razonamiento-scroll"));
        _scroll->setContent(_list);
        // The bar beside the steps, not over their last words.
        _scroll->setViewportInsets(QMargins(0, 0, 12, 0));
        // Anchored at the end: live, the newest step stays in view.
        connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
            // The range grows once the layout has taken in the new row, which is later than the
            // jump made in sync, so the end has to be sought again here.
            if (_followEnd)
                _scroll->verticalScrollBar()->setValue(max);
        });
        column->addWidget(_scroll);
    } else {
        column->addWidget(_list);
    }
    AiBlock::Params block;
    block.label = QStringLiteral("Razonamiento de Halvora");
    auto *spinner = new NoteSpinner(14, PaletteRole::ai, 2.0);
    spinner->setObjectName(QStringLiteral("razonamiento-spinner"));
    block.trailing = spinner;
    block.children = {content};
    outer->addWidget(new AiBlock(block));
    // Comes last because it writes to the empty line, the list and the scroll area made above.
    sync();
}

// `maxAlto` stays as constructed, since it decided there whether a scroll area exists at all.
void RazonamientoDesktop::setParams(Params params)
{
    _params.pasos = std::move(params.pasos);
    _params.enVivo = params.enVivo;
    sync();
}

void RazonamientoDesktop::fitScroll()
{
    if (!_scroll)
        return;
    // As tall as the steps, up to the most it may take.
    const int wanted = std::min(_params.maxAlto, _list->heightAt(_list->width() > 0 ? _list->width() : 240));
    // setFixedHeight also sets the maximum, so comparing the maximum skips a needless layout pass.
    // With `maxAlto` 300, steps of 180 px give a box of 180 and steps of 520 px one of 300.
    if (_scroll->maximumHeight() != wanted)
        _scroll->setFixedHeight(wanted);
}

void RazonamientoDesktop::sync()
{
    // Appends only the steps that are new when the shown ones are a prefix.
    bool prefix = _shown.size() <= _params.pasos.size();
    // With A, B shown, the input A, B, C adds one row; A, X, C or just A fails the test and the
    // list is built afresh.
    for (int i = 0; prefix && i < _shown.size(); ++i)
        prefix = _shown[i] == _params.pasos[i];
    if (!prefix) {
        _list->clear();
        _rows.clear();
        _shown.clear();
    }
    const int before = int(_rows.size());
    for (int i = int(_shown.size()); i < _params.pasos.size(); ++i) {
        // The optional body decides the look: with one, the headline is bold and a detail line
        // follows; without, the headline keeps the normal weight.
        const ui::PasoVisible visible = ui::partirRazonamiento(_params.pasos[i].texto());
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("razonamiento-paso"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *number = new TextLine(QString::number(i + 1) + QLatin1Char('.'), AppTextStyles::body(), PaletteRole::textMuted);
        number->setFixedWidth(24);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        layout->addWidget(number, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        const AppTextStyle reading = AppTextStyles::body().withLineHeight(AppTextStyles::body().size() * 1.5);
        auto *titulo = new TextLine(visible.titulo, visible.cuerpo ? reading.withWeight(QFont::DemiBold) : reading,
                                    PaletteRole::text);
        titulo->setObjectName(QStringLiteral("razonamiento-titulo"));
        texts->addWidget(titulo);
        // The order matters: the colouring below reaches the headline as element 1.
        QList<TextLine *> lines{number, titulo};
        if (visible.cuerpo) {
            auto *detalle = new TextLine(*visible.cuerpo, reading, PaletteRole::textMuted);
            detalle->setObjectName(QStringLiteral("razonamiento-detalle"));
            texts->addWidget(detalle);
            lines.append(detalle);
        }
        layout->addLayout(texts, 1);
        _rows.append(lines);
        _shown.append(_params.pasos[i]);
        // Handed over once its texts are in, because append measures the row at once when the
        // width is known.
        _list->append(row);
    }
    // Live, the latest step in the text colour and the others muted: only
    // the rows whose place changed are touched.
    const int n = int(_rows.size());
    // While the live flag stays the same, just the former last row and the new ones can change
    // colour: with 3 rows before and 5 now, it starts at index 2. When the flag flips, it starts
    // at 0.
    const int from = _params.enVivo == _coloredLive ? std::max(0, std::min(before, n) - 1) : 0;
    _coloredLive = _params.enVivo;
    for (int i = from; i < n; ++i)
        _rows[i][1]->setColor(!_params.enVivo || i == n - 1 ? PaletteRole::text : PaletteRole::textMuted);
    _empty->setVisible(_rows.isEmpty());
    _list->setVisible(!_rows.isEmpty());
    if (_scroll)
        _scroll->setVisible(!_rows.isEmpty());
    // After a rebuild `before` is 0, so a replaced list also counts as new steps and moves to the
    // end.
    if (_scroll && _params.enVivo && n != before) {
        _followEnd = true;
        _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
    }
}
