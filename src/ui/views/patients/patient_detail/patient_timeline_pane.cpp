/*
 * Draws a patient's history as cards on a rail, under filter pills, with an empty message and a
 * fold. On a model change the pane reads the filter and rows, lets patient_record::panePlan split
 * them into head, fold and tail, gives the items to row widgets by position and hands the ordered
 * widgets to the list. A row turns its item into texts and widths once, then works out a layout
 * per width that height queries, painting, hit testing and child placement share. Rows and list
 * both cache by width, so a changed item must drop those caches before anything is placed.
 */
#include "ui/views/patients/patient_detail/patient_timeline_pane.h"

#include "core/async.h"
#include "ui/widgets/common/app_button.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"
#include "ui/views/patients/patient_detail/timeline_plan.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/notes/nota_general_editing.h"
#include "ui/widgets/patients/dashed_border_painter.h"
#include "ui/widgets/patients/desk_pill.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

using models::TimelineFiltro;
using models::TimelineItem;
using models::TimelineItemKind;

namespace {

// The general note's preview sets its suggested headings apart in weight, as
// the note shows them: a heading alone on its line, or the "Heading:" before
// the text the chip left beside it. Empty when the note has none.
QList<TextLine::Run> generalNoteRuns(const QString &plain)
{
    const AppTextStyle body = AppTextStyles::body();
    const AppTextStyle heading = body.withWeight(600);
    const ThemeColor color(PaletteRole::text);
    QList<TextLine::Run> runs;
    bool any = false;
    const QStringList lines = plain.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // The newline removed by split goes back in front of later lines, so the runs joined
        // together give the note's text unchanged.
        const QString separator = i == 0 ? QString() : QStringLiteral("\n");
        qsizetype length = 0;
        for (const QString &apartado : NotaGeneralEditing::apartadosSugeridos()) {
            if (!line.startsWith(apartado, Qt::CaseInsensitive))
                continue;
            // What follows the heading decides: only blanks make the whole line a heading, a colon
            // makes the heading and its colon one, and other text leaves the line as body.
            // "Heading: text" gives length 8, so "Heading:" is bold and " text" is not.
            const QString rest = line.mid(apartado.size());
            if (rest.trimmed().isEmpty())
                length = line.size();
            else if (rest.startsWith(u':'))
                length = apartado.size() + 1;
            // The first suggested heading that starts the line settles it, even when what follows
            // leaves it as body text; later headings are not tried.
            break;
        }
        if (length == 0) {
            runs.append({separator + line, body, color});
            continue;
        }
        any = true;
        runs.append({separator + line.left(length), heading, color});
        if (length < line.size())
            runs.append({line.mid(length), body, color});
    }
    // A note without headings returns no runs, which tells setItem to show it as plain text
    // instead.
    return any ? runs : QList<TextLine::Run>();
}

// Null children are skipped, so a caller may pass an optional part without testing it first.
QWidget *vbox(QList<QWidget *> children, int spacing, QMargins margins = {})
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        if (child)
            layout->addWidget(child);
    return box;
}

TextLine *line(const QString &value, const AppTextStyle &style, PaletteRole color = PaletteRole::text)
{
    return new TextLine(value, style, color);
}

// ---- Timeline pane ---------------------------------------------------------------------------------------

constexpr int kRailWidth = 14;
// Left edge of the cards, 14 + 14 = 28. Painting, measuring and hit testing all start from it, and
// the fold's slot repeats the 28 as its left margin, so the two must change together.
constexpr int kCardLeft = kRailWidth + 14;
constexpr int kCardPadX = 14;
constexpr int kCardPadY = 12;
constexpr int kHeadingGap = 8;
constexpr int kHeadingRunGap = 4;
constexpr int kBodyGap = 6;
constexpr int kRowGap = 10;
constexpr int kIconSize = 16;

// One row of the pane: the rail (a gap, the dot, the line down to the next
// row) and beside it the card: a heading line of title, tag, date and, on the
// general note, its icon, wrapping when narrow; then the body. The row draws
// everything but the body and the icon itself, so a long history costs few
// elements, and a row given the item it already shows changes nothing.
class _TimelineRow : public TapSurface
{
public:
    explicit _TimelineRow(PatientDetailViewModel *vm) : TapSurface(TapSurface::WithoutAction::inert), _vm(vm)
    {
        setObjectName(QStringLiteral("patient-pane-card"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag a parent layout would not ask for heightForWidth, and a wrapped
        // heading or body would not get the height it needs.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        _body = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text, this);
        _body->setObjectName(QStringLiteral("patient-pane-body"));
        _body->resize(0, 0); // placed by the row; showing it measures nothing
    }

    const TimelineItem &item() const { return _item; }

    void setItem(const TimelineItem &item, bool last)
    {
        // Cheap exit for the refresh that follows each model change. `_set` is needed because a
        // new row holds a default item that could equal the first one given. `last` counts too,
        // since it changes the height and the rail.
        if (_set && last == _last && item == _item)
            return;
        _set = true;
        _item = item;
        _last = last;
        _title = patient_record::paneCardTitle(item);
        _tag = patient_record::paneCardTag(item);
        _date = PatientDetailViewModel::timelineFechaLabel(item);
        // The heading's widths do not depend on the row's: measured once per item.
        _titleWidth = TextLine::advance(_title, AppTextStyles::label());
        _tagSize = _tag ? DeskTag::sizeFor(_tag->first) : QSizeF();
        _dateWidth = _date.isEmpty() ? 0 : TextLine::advance(_date, AppTextStyles::meta());
        const bool folded = item.kind == TimelineItemKind::generalNote || item.kind == TimelineItemKind::admission;
        // A folded preview spends its few lines on text, not on the blank
        // lines between paragraphs.
        static const QRegularExpression blankLines(QStringLiteral("\\n[ \\t]*(?:\\n[ \\t]*)+"));
        // Runs of blank lines become one line break: "a\n\n \nb" shows as "a\nb". Only the preview
        // changes; the item keeps its body as it came.
        const QString shown = folded ? QString(item.body).replace(blankLines, QStringLiteral("\n")) : item.body;
        QList<TextLine::Run> runs;
        if (item.kind == TimelineItemKind::generalNote && !item.placeholder)
            runs = generalNoteRuns(shown);
        // Text and runs exclude each other: one of them is set and the other emptied, so a reused
        // row does not keep what its former item showed.
        _body->setText(runs.isEmpty() ? shown : QString());
        _body->setRuns(runs);
        _body->setVisible(!item.body.isEmpty());
        // Folded previews get four lines for the general note and two for the intake, with
        // elision; sessions and milestones pass 0 and no elision.
        _body->setMaxLines(!folded ? 0 : item.kind == TimelineItemKind::generalNote ? 4 : 2);
        _body->setElide(folded);
        if (item.kind == TimelineItemKind::generalNote) {
            const AppIcon icon(item.placeholder ? LucideIcons::plus : LucideIcons::pencil);
            // Made anew because plus and pencil swap when the note goes from empty to written. A
            // row reused for another kind of item drops the icon in the branch below.
            delete _icon;
            _icon = new IconGlyph(icon, kIconSize, ThemeColor(PaletteRole::primary), this);
            _icon->setObjectName(QStringLiteral("patient-nota-general"));
            // Clicks on the icon fall through to the row, which opens the note.
            _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            _icon->show();
        } else if (_icon) {
            delete _icon;
            _icon = nullptr;
        }
        // A note that could not be read: "Reintentar" at the end of the heading.
        delete _retry;
        // The old button goes whatever the new item is, because its handler holds the former
        // session's id. Null also tells measure and place that the heading has no such part.
        _retry = nullptr;
        if (item.kind == TimelineItemKind::session && item.noteUnread && item.sesionId && _vm) {
            PatientDetailViewModel *model = _vm;
            // The id is copied into the handler, so the button does not depend on `_item`, which a
            // later refresh may replace.
            const QString sesionId = *item.sesionId;
            _retry = new AppButton(AppButton::Params{.label = QStringLiteral("Reintentar"),
                                                     .onPressed =
                                                         [model, sesionId] {
                                                             core::spawn(model->retryNote(sesionId),
                                                                         "PatientDetailViewModel.retryNote");
                                                         },
                                                     .variant = AppButtonVariant::text,
                                                     .size = AppButtonSize::small},
                                   this);
            _retry->setObjectName(QStringLiteral("patient-pane-retry"));
            // Kept apart so that measuring and placing use the same size without asking the button
            // again.
            _retrySize = _retry->sizeHint();
            _retry->show();
        }
        // The heading is painted, not made of widgets, so its parts are joined here for screen
        // readers, for example "Sesión 3 · Sesión de seguimiento, Borrador, 12 mar".
        QStringList spoken{_title};
        if (_tag)
            spoken << _tag->first;
        if (!_date.isEmpty())
            spoken << _date;
        setAccessibleName(spoken.join(QStringLiteral(", ")));
        // The action holds its own copy of the item and must be set again with each new one, or a
        // reused row would open what it showed before. Without a view model, as in a placeholder
        // pane, the action is empty.
        PatientDetailViewModel *vm = _vm;
        if (vm)
            setAction([vm, item] { core::spawn(vm->openTimelineItem(item), "PatientDetailViewModel.openTimelineItem"); });
        else
            setAction({});
        // Must come before place: the width is often the same as before, and measure would return
        // the former item's layout. updateGeometry then tells the parent that the height may have
        // changed.
        _measuredWidth = -1;
        updateGeometry();
        place();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return measure(width).rowHeight; }
    QSize sizeHint() const override
    {
        // Before the row has a width it answers for 440, the timeline's base width in
        // patient_record::sectionBlocks.
        const int width = this->width() > 0 ? this->width() : 440;
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return QSize(kCardLeft + 2 * kCardPadX, 0); }

protected:
    bool hitTest(const QPoint &pos) const override
    {
        // Leaves out the rail on the left and, unless the row is the last, the 10 pixel gap under
        // the card, which belong to the widget but not to the card.
        return pos.x() >= kCardLeft && pos.y() < measure(width()).cardHeight;
    }

    void resizeEvent(QResizeEvent *event) override
    {
        TapSurface::resizeEvent(event);
        place();
    }

    void paintEvent(QPaintEvent *) override
    {
        // A reference into the cache: it holds only while nothing measures this row at another
        // width.
        const Measure &m = measure(width());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRail(painter);
        const QRectF card(kCardLeft, 0, width() - kCardLeft, m.cardHeight);
        // The half pixel inset keeps the one pixel outline within the card and on whole pixels.
        const QRectF box = card.adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 14, 14);
        if (_item.kind == TimelineItemKind::generalNote && _item.placeholder) {
            painter.save();
            // The dashed painter is given a size but no position, so the origin moves to the card
            // first; restore brings it back for the heading.
            painter.translate(card.topLeft());
            DashedBorderPainter(ThemeColor(PaletteRole::borderStrong), 14, 1, 4, 3).paint(painter, card.size());
            painter.restore();
        } else if (_item.kind == TimelineItemKind::milestone) {
            // Pen and brush share a colour, so a milestone reads as a filled card without a
            // border.
            painter.setPen(QPen(ThemeColor(PaletteRole::aiSoft).resolve(), 1));
            painter.setBrush(ThemeColor(PaletteRole::aiSoft).resolve());
            painter.drawPath(shape);
        } else {
            painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
            painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
            painter.drawPath(shape);
        }
        // Painted over the card's fill but under the heading, so the title, tag and date keep
        // their full colour.
        paintStateLayer(painter, shape, ThemeColor(PaletteRole::text).resolve());
        if (!m.title.isEmpty())
            TextLine::paintLine(painter, m.titleAt, m.title, AppTextStyles::label(), ThemeColor(PaletteRole::text).resolve());
        if (_tag)
            DeskTag::paintTag(painter, QRectF(m.tagAt, _tagSize), _tag->first, _tag->second);
        if (!_date.isEmpty())
            TextLine::paintLine(painter, m.dateAt, _date, AppTextStyles::meta(), ThemeColor(PaletteRole::textMuted).resolve());
        paintFocusRing(painter, shape);
    }

private:
    // Where the parts of the row go at one width.
    struct Measure {
        int width = -1;
        int cardHeight = 0;
        int rowHeight = 0;
        QString title; // cut to the card's width when longer
        QPointF titleAt;
        QPointF tagAt;
        QPointF dateAt;
        QPoint iconAt;
        QPoint retryAt;
        QRect body;
    };

    // Works out the row's layout for one width and keeps the latest result only. Parents may ask
    // about widths the row does not have; that replaces the cache, and the next paint or place
    // measures again at the real width. The parts' widths come from setItem, so a new width costs
    // the wrapping, the title's cut and the body's height.
    const Measure &measure(int width) const
    {
        if (_measuredWidth == width)
            return _measure;
        _measuredWidth = width;
        Measure m;
        m.width = width;
        // What is left inside the card: at width 440 it is 440 - 28 - 28 = 384. The floor of 1
        // keeps elision and the body's height from getting zero or a negative width.
        const double inner = std::max(1, width - kCardLeft - 2 * kCardPadX);
        // The heading line: its parts side by side, a new run when the width is used up.
        struct Part {
            double width;
            double height;
            int which; // 0 title, 1 tag, 2 date, 3 icon
        };
        const AppTextStyle &label = AppTextStyles::label();
        double titleWidth = _titleWidth;
        m.title = _title;
        if (titleWidth > inner) {
            m.title = QFontMetricsF(label.font()).elidedText(_title, Qt::ElideRight, inner);
            // Measured again after the cut, since the elided title is usually a little narrower
            // than the room it was given and the next part is tested against its real width.
            titleWidth = TextLine::advance(m.title, label);
        }
        QList<Part> parts{{titleWidth, label.lineHeight(), 0}};
        if (_tag)
            parts.append({_tagSize.width(), _tagSize.height(), 1});
        if (!_date.isEmpty())
            parts.append({_dateWidth, AppTextStyles::meta().lineHeight(), 2});
        if (_icon)
            parts.append({double(kIconSize), double(kIconSize), 3});
        if (_retry)
            parts.append({double(_retrySize.width()), double(_retrySize.height()), 4});
        double top = kCardPadY;
        qsizetype first = 0;
        // Breaks the heading into runs. With 384 available, a title of 200 and a tag of 120 take
        // 200 + 8 + 120 = 328; a date of 80 would reach 416, so it starts the next run.
        while (first < parts.size()) {
            qsizetype end = first;
            double used = 0;
            double runHeight = 0;
            while (end < parts.size()) {
                const double next = used + (end > first ? kHeadingGap : 0) + parts.at(end).width;
                // The first part of a run is accepted whatever its width. Without `end > first` a
                // part wider than the card would never be placed and the outer loop would not end.
                if (end > first && next > inner)
                    break;
                used = next;
                runHeight = std::max(runHeight, parts.at(end).height);
                ++end;
            }
            double x = kCardLeft + kCardPadX;
            for (qsizetype i = first; i < end; ++i) {
                const Part &part = parts.at(i);
                // Parts are centred on the tallest of their run: in a run 24 high, a title 20 high
                // starts 2 below the top.
                const QPointF at(x, top + (runHeight - part.height) / 2);
                switch (part.which) {
                case 0:
                    m.titleAt = at;
                    break;
                case 1:
                    m.tagAt = at;
                    break;
                case 2:
                    m.dateAt = at;
                    break;
                case 4:
                    m.retryAt = at.toPoint();
                    break;
                default:
                    m.iconAt = at.toPoint();
                }
                x += part.width + kHeadingGap;
            }
            top += runHeight;
            first = end;
            // The gap goes between runs only; after the last one, the body's own gap or the bottom
            // padding follows.
            if (first < parts.size())
                top += kHeadingRunGap;
        }
        if (!_item.body.isEmpty()) {
            const int bodyWidth = int(inner);
            // The body's width is cut to whole pixels, and the same number gives both its height
            // and its rectangle, so the text wraps in place as it was measured.
            const int bodyHeight = _body->heightForWidth(bodyWidth);
            m.body = QRect(kCardLeft + kCardPadX, int(std::ceil(top)) + kBodyGap, bodyWidth, bodyHeight);
            // QRect::bottom is the last row of pixels inside the rectangle, so one more gives the
            // edge below it.
            top = m.body.bottom() + 1;
        }
        m.cardHeight = int(std::ceil(top)) + kCardPadY;
        // The gap to the next card is part of this row's height, which lets the list stack rows
        // without spacing and the rail run through unbroken. A card of 80 makes a row of 90, or 80
        // when last.
        m.rowHeight = m.cardHeight + (_last ? 0 : kRowGap);
        _measure = m;
        return _measure;
    }

    // Puts the child widgets where measure says. It runs after a new item as well as after a
    // resize, because a new item can move them without the row changing size.
    void place()
    {
        if (width() <= 0)
            return;
        const Measure &m = measure(width());
        if (!_item.body.isEmpty())
            _body->setGeometry(m.body);
        if (_icon)
            _icon->setGeometry(QRect(m.iconAt, QSize(kIconSize, kIconSize)));
        if (_retry)
            _retry->setGeometry(QRect(m.retryAt, _retrySize));
    }

    void paintRail(QPainter &painter) const
    {
        // Starts at 30, where the dot ends (18 + 12), and runs to the row's full height, gap
        // included. Its x of 6 to 8 is centred under the dot, which spans 1 to 13.
        if (!_last)
            painter.fillRect(QRectF(6, 30, 2, height() - 30), ThemeColor(PaletteRole::border).resolve());
        PaletteRole fill = PaletteRole::primary;
        switch (_item.kind) {
        case TimelineItemKind::milestone:
            fill = PaletteRole::ai;
            break;
        case TimelineItemKind::admission:
        case TimelineItemKind::generalNote:
            fill = PaletteRole::borderStrong;
            break;
        case TimelineItemKind::session:
            // A session still uploading or waiting for review takes the record colour; the others
            // take the primary one.
            fill = _item.readyForReview || _item.uploading ? PaletteRole::record : PaletteRole::primary;
            break;
        }
        // The ring in the background colour sets the dot apart from the line; at 2 wide it fills
        // the rail's 14 pixels.
        painter.setPen(QPen(ThemeColor(PaletteRole::background).resolve(), 2));
        painter.setBrush(ThemeColor(fill).resolve());
        painter.drawEllipse(QRectF(1, 18, 12, 12));
    }

    PatientDetailViewModel *_vm;
    TimelineItem _item;
    bool _set = false;
    bool _last = false;
    QString _title;
    std::optional<std::pair<QString, DeskTagTone>> _tag;
    QString _date;
    double _titleWidth = 0;
    QSizeF _tagSize;
    double _dateWidth = 0;
    TextLine *_body;
    IconGlyph *_icon = nullptr;
    AppButton *_retry = nullptr;
    QSize _retrySize;
    // Width that `_measure` was worked out for; -1 means stale. Both are mutable because const
    // height queries fill them.
    mutable int _measuredWidth = -1;
    mutable Measure _measure;
};

// The fold's dashed button, which shows the older rows. Its label is set later through setLabel,
// since the number of hidden rows is known only at refresh.
class _MoreRow : public TapSurface
{
public:
    _MoreRow(const QString &label, std::function<void()> action) : TapSurface(TapSurface::WithoutAction::inert)
    {
        setObjectName(QStringLiteral("patient-pane-more"));
        setFixedHeight(40);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        _text = line(label, AppTextStyles::label(), PaletteRole::primary);
        _text->setObjectName(QStringLiteral("patient-pane-more-label"));
        _text->setAlignment(Qt::AlignCenter);
        // As tall as its line, in the middle of the box: stretched to the
        // box's height it drew its line at the top.
        layout->addWidget(_text, 0, Qt::AlignVCenter);
        setAction(std::move(action));
    }

    void setLabel(const QString &label)
    {
        _text->setText(label);
        // The accessible name follows the label, so both give the same count.
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        DashedBorderPainter(ThemeColor(PaletteRole::borderStrong), 12, 1, 4, 3).paint(painter, size());
    }

private:
    TextLine *_text;
};

// The pane's rows one under the other, each as tall as it needs at the
// pane's width, placed here rather than by a box layout: a history of
// hundreds of rows is measured once per width.
class _RowList : public QWidget
{
public:
    _RowList()
    {
        setObjectName(QStringLiteral("patient-pane-list"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Takes the full order of widgets from top to bottom. Widgets left out are neither hidden nor
    // deleted here: the pane does that itself, by deleting surplus rows and hiding the fold's
    // slot.
    void setRows(QList<QWidget *> rows)
    {
        // The same widgets may still hold new items with other heights, so the list is laid out
        // again even when the order has not changed.
        if (rows == _rows) {
            relayout();
            return;
        }
        _rows = std::move(rows);
        for (QWidget *row : std::as_const(_rows))
            if (row->parentWidget() != this)
                row->setParent(this);
        // Placed before they are shown, so showing them measures nothing more.
        relayout();
        for (QWidget *row : std::as_const(_rows))
            row->show();
    }

    // The heights changed (an item, the width): measure again.
    void relayout()
    {
        _measuredWidth = -1;
        updateGeometry();
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    // Sums the rows for one width and keeps the latest total, so repeated layout queries do not
    // walk a long history again.
    int heightForWidth(int width) const override
    {
        if (width == _measuredWidth)
            return _measuredHeight;
        int total = 0;
        for (QWidget *row : _rows)
            total += rowHeight(row, width);
        _measuredWidth = width;
        _measuredHeight = total;
        return total;
    }
    QSize sizeHint() const override
    {
        const int width = this->width() > 0 ? this->width() : 440;
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return QSize(kCardLeft + 2 * kCardPadX, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    static int rowHeight(const QWidget *row, int width)
    {
        // A fixed height, such as the fold slot's 50, is taken as it is; timeline rows have none
        // and go on to heightForWidth.
        if (row->minimumHeight() == row->maximumHeight())
            return row->minimumHeight();
        return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    }

    void place()
    {
        if (width() <= 0)
            return;
        // Heights of 90, 50 and 80 put the rows at 0, 90 and 140. The rows carry their own gaps,
        // so none is added here.
        int y = 0;
        for (QWidget *row : std::as_const(_rows)) {
            const int h = rowHeight(row, width());
            row->setGeometry(0, y, width(), h);
            y += h;
        }
    }

    QList<QWidget *> _rows;
    mutable int _measuredWidth = -1;
    mutable int _measuredHeight = 0;
};

// The timeline pane: filter pills, the rows on their rail, and a fold of long histories.
class _Timeline : public QWidget
{
public:
    _Timeline(PatientDetailViewModel *vm, bool placeholder) : _vm(vm), _placeholder(placeholder)
    {
        setObjectName(QStringLiteral("patient-timeline-pane"));
        auto *title = line(QStringLiteral("Línea de tiempo"), AppTextStyles::titleSm());
        QList<QWidget *> pills;
        for (TimelineFiltro filtro : {TimelineFiltro::todo, TimelineFiltro::hitos, TimelineFiltro::notas}) {
            // The pill only passes its filter to the view model; which pill looks selected is read
            // back in refresh.
            auto *pill = new DeskPill(models::timelineFiltroLabel(filtro), false, [this, filtro] {
                if (_vm)
                    _vm->setTimelineFiltro(filtro);
            });
            pill->setObjectName(QStringLiteral("patient-pane-filter-") + models::timelineFiltroLabel(filtro).toLower());
            _pills.append(pill);
            pills.append(pill);
        }
        auto *header = new WrapRow(WrapRow::Params{{title, new WrapRow(WrapRow::Params{pills, 6, 6})}, 12, 8});
        _list = new _RowList;
        _empty = line(QString(), AppTextStyles::body(), PaletteRole::textMuted);
        _empty->setObjectName(QStringLiteral("patient-pane-empty"));
        _more = new _MoreRow(QString(), [this] {
            // Nothing sets this back, so a history once unfolded stays open under other filters
            // and after model changes, for as long as the pane lives.
            _showAll = true;
            refresh();
        });
        // The margins line the button up with the cards (28) and leave the row gap below it (10);
        // 40 for the button plus 10 makes the fixed height of 50.
        _moreSlot = vbox({_more}, 0, QMargins(28, 0, 0, 10));
        _moreSlot->setObjectName(QStringLiteral("patient-pane-more-row"));
        _moreSlot->setFixedHeight(50);
        // Given to the list at once, so the slot has an owner even if the history never folds.
        _moreSlot->setParent(_list);
        _moreSlot->hide();
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(header);
        layout->addWidget(_empty);
        layout->addWidget(_list);
        // A placeholder pane is not connected: it draws its sample rows once, in the refresh
        // below.
        if (_vm && !_placeholder)
            connect(_vm, &core::BaseViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    // Every change of the model reads the rows again (an upload's progress
    // shows at once); rows are kept by position and only those whose item
    // changed are drawn again, so unfolding a long history only adds rows.
    void refresh()
    {
        const TimelineFiltro filtro = _vm ? _vm->timelineFiltro() : TimelineFiltro::todo;
        // Relies on the pills being made in the order of the enum's values, since the position is
        // compared with the filter's number.
        for (int i = 0; i < _pills.size(); ++i)
            _pills.at(i)->setState(i == int(filtro), std::nullopt);
        const QList<TimelineItem> rows = _placeholder || !_vm ? patient_record::placeholderRows() : _vm->desktopTimeline();
        const patient_record::PanePlan plan = patient_record::panePlan(rows, _showAll);
        const bool empty = plan.head.isEmpty() && plan.tail.isEmpty();
        _empty->setText(filtro == TimelineFiltro::hitos   ? QStringLiteral("Todavía no hay hitos en sus sesiones.")
                        : filtro == TimelineFiltro::notas ? QStringLiteral("Todavía no hay notas.")
                                                          : QStringLiteral("Este paciente todavía no tiene sesiones."));
        _empty->setVisible(empty);
        _list->setVisible(!empty);
        // The rows are left as they were in the hidden list, ready for the next filter or change
        // that has something to show.
        if (empty)
            return;
        const qsizetype count = plan.head.size() + plan.tail.size();
        PatientDetailViewModel *tapTo = _placeholder ? nullptr : _vm;
        while (_rows.size() < count)
            _rows.append(new _TimelineRow(tapTo));
        // The list keeps pointers to the deleted rows until setRows below gives it the new order,
        // so nothing in between may lay it out.
        while (_rows.size() > count)
            delete _rows.takeLast();
        QList<QWidget *> ordered;
        ordered.reserve(count + 1);
        for (qsizetype i = 0; i < plan.head.size(); ++i) {
            // The end of the head is the end of the rail only when no tail follows it.
            _rows.at(i)->setItem(plan.head.at(i), plan.tail.isEmpty() && i == plan.head.size() - 1);
            ordered.append(_rows.at(i));
        }
        if (plan.collapsed) {
            static_cast<_MoreRow *>(_more)->setLabel(plan.moreLabel);
            ordered.append(_moreSlot);
        } else {
            _moreSlot->hide();
        }
        for (qsizetype i = 0; i < plan.tail.size(); ++i) {
            // Tail rows come after the head's in the same pool: with a head of 6, the first tail
            // item uses row 6.
            _TimelineRow *row = _rows.at(plan.head.size() + i);
            row->setItem(plan.tail.at(i), i == plan.tail.size() - 1);
            ordered.append(row);
        }
        // Comes after the setItem calls, so the list measures the new items and not the former
        // ones.
        _list->setRows(std::move(ordered));
    }

    PatientDetailViewModel *_vm;
    bool _placeholder;
    bool _showAll = false;
    QList<DeskPill *> _pills;
    TextLine *_empty;
    _RowList *_list;
    QList<_TimelineRow *> _rows;
    TapSurface *_more;
    QWidget *_moreSlot;
};

} // namespace

// Returned without a parent, so the caller must put it in one or delete it. The view model may be
// null, which shows the sample rows; otherwise it must outlive the pane, whose rows and pills keep
// the bare pointer.
QWidget *newPatientTimelinePane(PatientDetailViewModel *viewModel, bool placeholder)
{
    return new _Timeline(viewModel, placeholder);
}
