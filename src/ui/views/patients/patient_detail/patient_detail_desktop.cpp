#include "ui/views/patients/patient_detail/patient_detail_desktop.h"

#include "core/async.h"
#include "time/clinic_time.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"
#include "ui/views/patients/patient_detail/timeline_plan.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/responsive_box.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_field_binding.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/notes/nota_general_editing.h"
#include "ui/widgets/patients/dashed_border_painter.h"
#include "ui/widgets/patients/desk_card.h"
#include "ui/widgets/patients/desk_datum.h"
#include "ui/widgets/patients/desk_field_label.h"
#include "ui/widgets/patients/desk_initials.h"
#include "ui/widgets/patients/desk_pill.h"
#include "ui/widgets/patients/desk_tabs.h"
#include "ui/widgets/patients/desk_tag.h"
#include "ui/widgets/patients/patient_card.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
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
        const QString separator = i == 0 ? QString() : QStringLiteral("\n");
        qsizetype length = 0;
        for (const QString &apartado : NotaGeneralEditing::apartadosSugeridos()) {
            if (!line.startsWith(apartado, Qt::CaseInsensitive))
                continue;
            const QString rest = line.mid(apartado.size());
            if (rest.trimmed().isEmpty())
                length = line.size();
            else if (rest.startsWith(u':'))
                length = apartado.size() + 1;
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
    return any ? runs : QList<TextLine::Run>();
}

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

QWidget *hbox(QList<QWidget *> children, int spacing, bool stretchEnd = true, Qt::Alignment align = {})
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        if (child)
            layout->addWidget(child, 0, align);
    if (stretchEnd)
        layout->addStretch(1);
    return box;
}

TextLine *line(const QString &value, const AppTextStyle &style, PaletteRole color = PaletteRole::text)
{
    return new TextLine(value, style, color);
}

// A small text link.
class _TextAction : public TapSurface
{
public:
    _TextAction(const QString &label, std::function<void()> action) : TapSurface(TapSurface::WithoutAction::inert)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->addWidget(line(label, AppTextStyles::label(), PaletteRole::primary));
        setAction(std::move(action));
    }
};

// ---- Timeline pane ---------------------------------------------------------------------------------------

constexpr int kRailWidth = 14;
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
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        _body = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text, this);
        _body->setObjectName(QStringLiteral("patient-pane-body"));
        _body->resize(0, 0); // placed by the row; showing it measures nothing
    }

    const TimelineItem &item() const { return _item; }

    void setItem(const TimelineItem &item, bool last)
    {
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
        const QString shown = folded ? QString(item.body).replace(blankLines, QStringLiteral("\n")) : item.body;
        QList<TextLine::Run> runs;
        if (item.kind == TimelineItemKind::generalNote && !item.placeholder)
            runs = generalNoteRuns(shown);
        _body->setText(runs.isEmpty() ? shown : QString());
        _body->setRuns(runs);
        _body->setVisible(!item.body.isEmpty());
        _body->setMaxLines(!folded ? 0 : item.kind == TimelineItemKind::generalNote ? 4 : 2);
        _body->setElide(folded);
        if (item.kind == TimelineItemKind::generalNote) {
            const AppIcon icon(item.placeholder ? LucideIcons::plus : LucideIcons::pencil);
            delete _icon;
            _icon = new IconGlyph(icon, kIconSize, ThemeColor(PaletteRole::primary), this);
            _icon->setObjectName(QStringLiteral("patient-nota-general"));
            _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            _icon->show();
        } else if (_icon) {
            delete _icon;
            _icon = nullptr;
        }
        QStringList spoken{_title};
        if (_tag)
            spoken << _tag->first;
        if (!_date.isEmpty())
            spoken << _date;
        setAccessibleName(spoken.join(QStringLiteral(", ")));
        PatientDetailViewModel *vm = _vm;
        if (vm)
            setAction([vm, item] { core::spawn(vm->openTimelineItem(item), "PatientDetailViewModel.openTimelineItem"); });
        else
            setAction({});
        _measuredWidth = -1;
        updateGeometry();
        place();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return measure(width).rowHeight; }
    QSize sizeHint() const override
    {
        const int width = this->width() > 0 ? this->width() : 440;
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return QSize(kCardLeft + 2 * kCardPadX, 0); }

protected:
    bool hitTest(const QPoint &pos) const override
    {
        return pos.x() >= kCardLeft && pos.y() < measure(width()).cardHeight;
    }

    void resizeEvent(QResizeEvent *event) override
    {
        TapSurface::resizeEvent(event);
        place();
    }

    void paintEvent(QPaintEvent *) override
    {
        const Measure &m = measure(width());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRail(painter);
        const QRectF card(kCardLeft, 0, width() - kCardLeft, m.cardHeight);
        const QRectF box = card.adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 14, 14);
        if (_item.kind == TimelineItemKind::generalNote && _item.placeholder) {
            painter.save();
            painter.translate(card.topLeft());
            DashedBorderPainter(ThemeColor(PaletteRole::borderStrong), 14, 1, 4, 3).paint(painter, card.size());
            painter.restore();
        } else if (_item.kind == TimelineItemKind::milestone) {
            painter.setPen(QPen(ThemeColor(PaletteRole::aiSoft).resolve(), 1));
            painter.setBrush(ThemeColor(PaletteRole::aiSoft).resolve());
            painter.drawPath(shape);
        } else {
            painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
            painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
            painter.drawPath(shape);
        }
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
        QRect body;
    };

    const Measure &measure(int width) const
    {
        if (_measuredWidth == width)
            return _measure;
        _measuredWidth = width;
        Measure m;
        m.width = width;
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
            titleWidth = TextLine::advance(m.title, label);
        }
        QList<Part> parts{{titleWidth, label.lineHeight(), 0}};
        if (_tag)
            parts.append({_tagSize.width(), _tagSize.height(), 1});
        if (!_date.isEmpty())
            parts.append({_dateWidth, AppTextStyles::meta().lineHeight(), 2});
        if (_icon)
            parts.append({double(kIconSize), double(kIconSize), 3});
        double top = kCardPadY;
        qsizetype first = 0;
        while (first < parts.size()) {
            qsizetype end = first;
            double used = 0;
            double runHeight = 0;
            while (end < parts.size()) {
                const double next = used + (end > first ? kHeadingGap : 0) + parts.at(end).width;
                if (end > first && next > inner)
                    break;
                used = next;
                runHeight = std::max(runHeight, parts.at(end).height);
                ++end;
            }
            double x = kCardLeft + kCardPadX;
            for (qsizetype i = first; i < end; ++i) {
                const Part &part = parts.at(i);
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
                default:
                    m.iconAt = at.toPoint();
                }
                x += part.width + kHeadingGap;
            }
            top += runHeight;
            first = end;
            if (first < parts.size())
                top += kHeadingRunGap;
        }
        if (!_item.body.isEmpty()) {
            const int bodyWidth = int(inner);
            const int bodyHeight = _body->heightForWidth(bodyWidth);
            m.body = QRect(kCardLeft + kCardPadX, int(std::ceil(top)) + kBodyGap, bodyWidth, bodyHeight);
            top = m.body.bottom() + 1;
        }
        m.cardHeight = int(std::ceil(top)) + kCardPadY;
        m.rowHeight = m.cardHeight + (_last ? 0 : kRowGap);
        _measure = m;
        return _measure;
    }

    void place()
    {
        if (width() <= 0)
            return;
        const Measure &m = measure(width());
        if (!_item.body.isEmpty())
            _body->setGeometry(m.body);
        if (_icon)
            _icon->setGeometry(QRect(m.iconAt, QSize(kIconSize, kIconSize)));
    }

    void paintRail(QPainter &painter) const
    {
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
            fill = _item.readyForReview || _item.uploading ? PaletteRole::record : PaletteRole::primary;
            break;
        }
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
    mutable int _measuredWidth = -1;
    mutable Measure _measure;
};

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
        layout->addWidget(_text);
        setAction(std::move(action));
    }

    void setLabel(const QString &label)
    {
        _text->setText(label);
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

    void setRows(QList<QWidget *> rows)
    {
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
        if (row->minimumHeight() == row->maximumHeight())
            return row->minimumHeight();
        return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    }

    void place()
    {
        if (width() <= 0)
            return;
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
            _showAll = true;
            refresh();
        });
        _moreSlot = vbox({_more}, 0, QMargins(28, 0, 0, 10));
        _moreSlot->setObjectName(QStringLiteral("patient-pane-more-row"));
        _moreSlot->setFixedHeight(50);
        _moreSlot->setParent(_list);
        _moreSlot->hide();
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(header);
        layout->addWidget(_empty);
        layout->addWidget(_list);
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
        if (empty)
            return;
        const qsizetype count = plan.head.size() + plan.tail.size();
        PatientDetailViewModel *tapTo = _placeholder ? nullptr : _vm;
        while (_rows.size() < count)
            _rows.append(new _TimelineRow(tapTo));
        while (_rows.size() > count)
            delete _rows.takeLast();
        QList<QWidget *> ordered;
        ordered.reserve(count + 1);
        for (qsizetype i = 0; i < plan.head.size(); ++i) {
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
            _TimelineRow *row = _rows.at(plan.head.size() + i);
            row->setItem(plan.tail.at(i), i == plan.tail.size() - 1);
            ordered.append(row);
        }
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

// ---- Section 0 ------------------------------------------------------------------------------------------

// The three blocks of the first section, placed by the width.
class _TimelineBlocks : public ResponsiveBox
{
public:
    _TimelineBlocks(QWidget *sideCards, QWidget *timeline, QWidget *aiCard)
        : _side(sideCards), _timeline(timeline), _ai(aiCard)
    {
        setObjectName(QStringLiteral("patient-section-blocks"));
        for (QWidget *child : {_side, _timeline, _ai})
            child->setParent(this);
    }

protected:
    int arrange(int width, bool apply) const override
    {
        const patient_record::SectionBlocks blocks = patient_record::sectionBlocks(width);
        using A = patient_record::SectionBlocks::Arrangement;
        if (blocks.arrangement == A::threeColumns) {
            const int side = int(std::lround(blocks.side));
            const int timeline = int(std::lround(blocks.timeline));
            const int ai = width - side - timeline - 48;
            const int h = std::max({heightOf(_side, side), heightOf(_timeline, timeline), heightOf(_ai, ai)});
            if (apply) {
                place(_side, QRect(0, 0, side, heightOf(_side, side)));
                place(_timeline, QRect(side + 24, 0, timeline, heightOf(_timeline, timeline)));
                place(_ai, QRect(side + 24 + timeline + 24, 0, ai, heightOf(_ai, ai)));
            }
            return h;
        }
        if (blocks.arrangement == A::twoColumns) {
            const int side = int(std::lround(blocks.side));
            const int timeline = width - side - 24;
            const int sideHeight = heightOf(_side, side) + 14 + heightOf(_ai, side);
            if (apply) {
                place(_side, QRect(0, 0, side, heightOf(_side, side)));
                place(_ai, QRect(0, heightOf(_side, side) + 14, side, heightOf(_ai, side)));
                place(_timeline, QRect(side + 24, 0, timeline, heightOf(_timeline, timeline)));
            }
            return std::max(sideHeight, heightOf(_timeline, timeline));
        }
        int y = 0;
        for (QWidget *child : {_side, _ai, _timeline}) {
            const int h = heightOf(child, width);
            if (apply)
                place(child, QRect(0, y, width, h));
            y += h + 24;
        }
        return y - 24;
    }
    int preferredWidth() const override { return 1028; }

private:
    QWidget *_side;
    QWidget *_timeline;
    QWidget *_ai;
};

QWidget *cardTitleRow(AppIcon icon, const QString &title, QWidget *action)
{
    auto *glyph = new IconGlyph(icon, 16, ThemeColor(PaletteRole::textMuted));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (icon.codePoint())
        layout->addWidget(glyph);
    else
        delete glyph;
    layout->addWidget(line(title, AppTextStyles::titleSm()));
    layout->addStretch(1);
    if (action)
        layout->addWidget(action);
    return row;
}

// The AI card's rows: look like a field or a suggestion, and only open the assistant.
class _AskRow : public TapSurface
{
public:
    _AskRow(const QString &label, bool field, std::function<void()> action)
        : TapSurface(TapSurface::WithoutAction::inert), _field(field)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 8, 8, 8);
        layout->setSpacing(8);
        layout->addWidget(line(label, field ? AppTextStyles::body() : AppTextStyles::sans(600, 14, 20),
                               field ? PaletteRole::textMuted : PaletteRole::text),
                          1);
        layout->addWidget(new IconGlyph(AppIcon(field ? LucideIcons::send : LucideIcons::arrowRight), 16,
                                        ThemeColor(field ? PaletteRole::onAi : PaletteRole::ai)));
        if (field)
            setFixedHeight(44);
        setAction(std::move(action));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(_field ? QPen(ThemeColor(PaletteRole::border).resolve(), 1) : Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
        painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (_field) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemeColor(PaletteRole::ai).resolve());
            painter.drawRoundedRect(QRectF(width() - 37, 7, 30, 30), 8, 8);
        }
    }

private:
    bool _field;
};

class _AiPanel : public QWidget
{
public:
    explicit _AiPanel(QWidget *child)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::aiSoft).resolve());
        painter.drawRoundedRect(rect(), 16, 16);
    }
};

} // namespace

PatientDetailDesktop::PatientDetailDesktop(PatientDetailViewModel *viewModel, Inputs inputs, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("patient-detail-desktop"));
    _header = new WidgetSlot(QStringLiteral("patient-desktop-header"));
    _tabs = new DeskTabs({QStringLiteral("Línea de tiempo"), QStringLiteral("Admisión"), QStringLiteral("Datos")},
                         _viewModel->seccion(), [this](int index) { _viewModel->selectSection(index); },
                         {QStringLiteral("patient-tab-timeline"), QStringLiteral("patient-tab-admision"),
                          QStringLiteral("patient-tab-config")});
    _body = new WidgetSlot(QStringLiteral("patient-desktop-body"));
    DesktopPage::Params page;
    page.header = vbox({_header, _tabs}, 16);
    page.children = {_body};
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage(page));
    connect(_viewModel, &core::BaseViewModel::changed, this, &PatientDetailDesktop::refresh);
    refresh();
    // The agenda is read once, when the desktop layout first appears.
    if (!_viewModel->agendaCargada())
        core::spawn(_viewModel->loadAgendaPaciente(), "PatientDetailViewModel.loadAgendaPaciente");
}

PatientDetailDesktop::~PatientDetailDesktop() = default;

void PatientDetailDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void PatientDetailDesktop::refresh()
{
    PatientDetailViewModel &vm = *_viewModel;
    const bool bones = vm.showBones();
    const QString title = vm.nombreCompleto().isEmpty() && bones ? QStringLiteral("Nombre del paciente") : vm.nombreCompleto();
    const QString subtitle = vm.profileSummary().isEmpty() && bones
                                 ? QStringLiteral("En terapia desde marzo · 12 sesiones · SOAP")
                                 : vm.profileSummary();
    _header->fillFor(QString::number(bones) + title + QChar(1) + subtitle, [&]() -> QWidget * {
        AppButton::Params ask;
        ask.label = QStringLiteral("Preguntar a Halvora");
        ask.icon = AppIcon(LucideIcons::sparkles);
        ask.variant = AppButtonVariant::ai;
        ask.size = AppButtonSize::small;
        ask.onPressed = [this] { core::spawn(_viewModel->askAi(), "PatientDetailViewModel.askAi"); };
        auto *askButton = new AppButton(ask);
        askButton->setObjectName(QStringLiteral("patient-ask-ai"));
        AppButton::Params start;
        start.label = QStringLiteral("Iniciar sesión");
        start.icon = AppIcon(LucideIcons::mic);
        start.size = AppButtonSize::small;
        if (!bones)
            start.onPressed = [this] { core::spawn(_viewModel->startSession(), "PatientDetailViewModel.startSession"); };
        auto *startButton = new AppButton(start);
        startButton->setObjectName(QStringLiteral("patient-start-session"));
        DesktopPageHeader::Params header;
        header.title = title;
        header.subtitle = subtitle;
        header.breadcrumbs = {DesktopBreadcrumb{QStringLiteral("Pacientes"), [this] { _viewModel->goBack(); }},
                              DesktopBreadcrumb{title, {}}};
        header.leading = new DeskInitials(PatientCard::initialsOf(title), 64, false, 21);
        header.actions = {askButton, startButton};
        header.titleStyle = AppTextStyles::display(28, 34, -0.56);
        AppSkeleton::Params skeleton;
        skeleton.loading = bones;
        skeleton.child = new DesktopPageHeader(header);
        return new AppSkeleton(skeleton);
    });
    _tabs->setSelectedIndex(vm.seccion());

    QString kind;
    if (bones)
        kind = QStringLiteral("bones");
    else if (!vm.hasError() || !vm.nombreCompleto().isEmpty() || vm.seccion() == 2)
        kind = vm.seccion() == 1 ? QStringLiteral("admision") : vm.seccion() == 2 ? QStringLiteral("datos") : QStringLiteral("timeline");
    else
        kind = QStringLiteral("failed");
    // Sections rebuild when their content changes; the data form only when a new record arrives.
    QString key = kind;
    if (kind == QStringLiteral("timeline")) {
        key += (vm.sesionesFijasTitulo().value_or(QString())) + QChar(1) + vm.sesionesFijasDetalle() + QChar(1)
               + vm.telefono() + vm.email() + vm.sesionLabel() + vm.notasConIaLabel() + vm.iaResumen()
               + QString::number(vm.tieneCuenta()) + QString::number(vm.recordRevision());
    } else if (kind == QStringLiteral("admision")) {
        for (const models::RespuestaFormularioDto &r : vm.respuestasAdmision())
            key += r.id() + QString::number(r.respuestas().size());
        key += vm.consentimientoLabel();
    } else if (kind == QStringLiteral("datos")) {
        key += QString::number(vm.recordRevision());
    }
    _body->fillFor(key, [&]() -> QWidget * {
        if (kind == QStringLiteral("bones")) {
            AppSkeleton::Params skeleton;
            skeleton.loading = true;
            skeleton.child = buildTimelineTab(true);
            return new AppSkeleton(skeleton);
        }
        if (kind == QStringLiteral("admision"))
            return buildAdmisionTab();
        if (kind == QStringLiteral("datos"))
            return buildDatosTab();
        if (kind == QStringLiteral("timeline"))
            return buildTimelineTab(false);
        auto *failed = line(QStringLiteral("No se pudo cargar el paciente."), AppTextStyles::body(), PaletteRole::textMuted);
        failed->setObjectName(QStringLiteral("patient-load-error"));
        return failed;
    });

    // The data form's live parts.
    if (_datos) {
        if (auto *message = _datos->findChild<TextLine *>(QStringLiteral("patient-validation"))) {
            message->setText(vm.validationMessage());
            message->setVisible(vm.hasValidationMessage());
        }
        if (auto *error = _datos->findChild<TextLine *>(QStringLiteral("patient-save-error")))
            error->setVisible(vm.hasError());
        if (auto *save = _datos->findChild<AppButton *>(QStringLiteral("patient-save"))) {
            const bool saving = vm.busy(PatientDetailViewModel::submitKey);
            save->setLabel(saving ? QStringLiteral("Guardando…") : QStringLiteral("Guardar"));
            save->setOnPressed(saving ? std::function<void()>()
                                      : [this] { core::spawn(_viewModel->save(), "PatientDetailViewModel.save"); });
        }
        if (auto *sw = _datos->findChild<AppSwitch *>(QStringLiteral("patient-whatsapp-opt-out")))
            if (sw->value() != vm.whatsAppRecordatoriosOptOut())
                sw->setValue(vm.whatsAppRecordatoriosOptOut());
        if (auto *value = _datos->findChild<TextLine *>(QStringLiteral("patient-plantilla-value")))
            value->setText(vm.plantillaActual());
        if (auto *detail = _datos->findChild<TextLine *>(QStringLiteral("patient-plantilla-detail")))
            detail->setText(vm.plantillaDetalle());
        if (auto *marco = _datos->findChild<TextLine *>(QStringLiteral("patient-marco-value")))
            marco->setText(vm.marcoLabel());
    }
}

QWidget *PatientDetailDesktop::buildTimelineTab(bool placeholder)
{
    PatientDetailViewModel &vm = *_viewModel;
    // Fixed weekly sessions.
    const std::optional<QString> fijasTitulo = vm.sesionesFijasTitulo();
    auto *edit = new _TextAction(fijasTitulo ? QStringLiteral("Editar") : QStringLiteral("Configurar"),
                                 [this] { core::spawn(_viewModel->openSesionesFijas(), "PatientDetailViewModel.openSesionesFijas"); });
    edit->setObjectName(QStringLiteral("patient-sesiones-fijas-editar"));
    auto *fijasValue = line(fijasTitulo.value_or(QStringLiteral("Sin sesiones fijas")), AppTextStyles::sans(700, 17, 22));
    fijasValue->setObjectName(QStringLiteral("patient-sesiones-fijas-titulo"));
    auto *fijasDetail = line(vm.sesionesFijasDetalle(), AppTextStyles::meta(), PaletteRole::textMuted);
    fijasDetail->setObjectName(QStringLiteral("patient-sesiones-fijas-detalle"));
    auto *fijas = new DeskCard(vbox({cardTitleRow(AppIcon(LucideIcons::calendarClock), QStringLiteral("Sesiones fijas"), edit),
                                     fijasValue, fijasDetail},
                                    8),
                               QMargins(18, 18, 18, 18));
    fijas->setObjectName(QStringLiteral("patient-sesiones-fijas"));

    // Data.
    auto dash = [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("—") : text.trimmed(); };
    auto *datosEdit = new _TextAction(QStringLiteral("Editar"), [this] { _viewModel->selectSection(2); });
    datosEdit->setObjectName(QStringLiteral("patient-datos-editar"));
    auto *datos = new DeskCard(
        vbox({cardTitleRow({}, QStringLiteral("Datos"), datosEdit), new DeskDatum(QStringLiteral("Teléfono"), dash(vm.telefono())),
              new DeskDatum(QStringLiteral("Email"), dash(vm.email())),
              new DeskDatum(QStringLiteral("Cuenta"), vm.tieneCuenta() ? QStringLiteral("Activa") : QStringLiteral("Sin cuenta"),
                            ThemeColor(vm.tieneCuenta() ? PaletteRole::primary : PaletteRole::textMuted)),
              new DeskDatum(QStringLiteral("Sesión"), vm.sesionLabel()),
              new DeskDatum(QStringLiteral("Notas con Halvora"), vm.notasConIaLabel())},
             12),
        QMargins(18, 18, 18, 18));
    datos->setObjectName(QStringLiteral("patient-datos-card"));
    auto *side = vbox({fijas, datos}, 14);
    side->setObjectName(QStringLiteral("patient-side-cards"));

    // The assistant.
    auto ask = [this] { core::spawn(_viewModel->askAi(), "PatientDetailViewModel.askAi"); };
    auto *aiTitle = hbox({new IconGlyph(AppIcon(LucideIcons::sparkles), 16, ThemeColor(PaletteRole::ai)),
                          line(QStringLiteral("Pregúntale a Halvora"), AppTextStyles::titleSm(), PaletteRole::ai)},
                         8);
    auto *aiCard = new _AiPanel(vbox({aiTitle, line(vm.iaResumen(), AppTextStyles::body(), PaletteRole::textMuted),
                                      new _AskRow(QStringLiteral("¿Qué patrones ves?"), false, ask),
                                      new _AskRow(QStringLiteral("Resumen de los últimos 2 meses"), false, ask),
                                      new _AskRow(QStringLiteral("Tu pregunta…"), true, ask)},
                                     12));
    aiCard->setObjectName(QStringLiteral("patient-ai-card"));

    auto *timeline = new _Timeline(placeholder ? nullptr : _viewModel, placeholder);
    return new _TimelineBlocks(side, timeline, aiCard);
}

QWidget *PatientDetailDesktop::buildAdmisionTab()
{
    PatientDetailViewModel &vm = *_viewModel;
    QList<QWidget *> main;
    const std::optional<models::RespuestaFormularioDto> latest = vm.ultimaRespuestaAdmision();
    if (!latest) {
        auto *empty = new DeskCard(line(QStringLiteral("Este paciente todavía no completó un formulario de admisión."),
                                        AppTextStyles::body(), PaletteRole::textMuted),
                                   QMargins(18, 18, 18, 18));
        empty->setObjectName(QStringLiteral("patient-admision-empty"));
        main.append(empty);
    } else {
        // The latest intake: the first answer alone, then pairs; an odd last one beside an empty cell.
        const QString nombre = latest->formularioNombre().isEmpty() ? QStringLiteral("Formulario de admisión")
                                                                    : latest->formularioNombre();
        QList<QWidget *> parts{line(nombre, AppTextStyles::titleSm())};
        const QString respondido = PatientDetailViewModel::admisionRespondidaLabel(*latest);
        if (!respondido.isEmpty())
            parts.append(line(respondido, AppTextStyles::meta(), PaletteRole::textMuted));
        auto answer = [&](const models::PreguntaAdmision &pregunta, bool divider) -> QWidget * {
            const QString value = PatientDetailViewModel::formatRespuesta(*latest, pregunta);
            auto *valueLine = value == QStringLiteral("—")
                                  ? line(QStringLiteral("Sin respuesta"), AppTextStyles::sans(500, 15, 22), PaletteRole::textMuted)
                                  : line(value, AppTextStyles::sans(500, 15, 22));
            valueLine->setObjectName(QStringLiteral("patient-answer-value"));
            QList<QWidget *> cell;
            if (divider) {
                auto *rule = new QWidget;
                rule->setFixedHeight(1);
                rule->setAutoFillBackground(true);
                QPalette palette = rule->palette();
                palette.setColor(QPalette::Window, ThemeColor(PaletteRole::surfaceMuted).resolve());
                rule->setPalette(palette);
                cell.append(rule);
            }
            cell.append(line(pregunta.pregunta(), AppTextStyles::meta(), PaletteRole::textMuted));
            cell.append(valueLine);
            auto *box = vbox(cell, 6);
            box->setObjectName(QStringLiteral("patient-answer"));
            return box;
        };
        const QList<models::PreguntaAdmision> &preguntas = latest->preguntas();
        if (!preguntas.isEmpty())
            parts.append(answer(preguntas.first(), false));
        for (qsizetype i = 1; i < preguntas.size(); i += 2) {
            auto *pair = new QWidget;
            pair->setObjectName(QStringLiteral("patient-answer-row"));
            auto *layout = new QHBoxLayout(pair);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(32);
            layout->addWidget(answer(preguntas.at(i), true), 1, Qt::AlignTop);
            if (i + 1 < preguntas.size()) {
                layout->addWidget(answer(preguntas.at(i + 1), true), 1, Qt::AlignTop);
            } else {
                auto *empty = new QWidget;
                empty->setObjectName(QStringLiteral("patient-answer-empty"));
                layout->addWidget(empty, 1);
            }
            parts.append(pair);
        }
        auto *card = new DeskCard(vbox(parts, 14), QMargins(20, 20, 20, 20));
        card->setObjectName(QStringLiteral("patient-admision-card"));
        main.append(card);
        if (vm.respuestasAdmision().size() > 1) {
            main.append(line(QStringLiteral("Respuestas anteriores"), AppTextStyles::titleSm()));
            for (qsizetype i = 1; i < vm.respuestasAdmision().size(); ++i) {
                const models::RespuestaFormularioDto &earlier = vm.respuestasAdmision().at(i);
                QStringList meta;
                const QString respondidoAntes = PatientDetailViewModel::admisionRespondidaLabel(earlier);
                if (!respondidoAntes.isEmpty())
                    meta.append(respondidoAntes);
                meta.append(PatientDetailViewModel::preguntasLabel(int(earlier.preguntas().size())));
                auto *metaLine = line(meta.join(QStringLiteral(" · ")), AppTextStyles::meta(), PaletteRole::textMuted);
                metaLine->setObjectName(QStringLiteral("patient-admision-earlier-meta"));
                auto *earlierCard =
                    new DeskCard(vbox({line(earlier.formularioNombre(), AppTextStyles::label()), metaLine}, 4),
                                 QMargins(18, 14, 18, 14));
                earlierCard->setObjectName(QStringLiteral("patient-admision-earlier"));
                main.append(earlierCard);
            }
        }
    }
    auto *consentIcon = new IconGlyph(AppIcon(vm.consentimientoNotas() ? LucideIcons::circleCheck : LucideIcons::clock), 16,
                                      ThemeColor(vm.consentimientoNotas() ? PaletteRole::primary : PaletteRole::textMuted));
    auto *consentLabel = line(vm.consentimientoLabel(), AppTextStyles::meta());
    consentLabel->setObjectName(QStringLiteral("patient-consentimiento"));
    auto *consent = new DeskCard(vbox({line(QStringLiteral("Consentimientos"), AppTextStyles::titleSm()),
                                       hbox({consentIcon, consentLabel}, 8)},
                                      12),
                                 QMargins(18, 18, 18, 18));
    DesktopColumns::Params columns;
    columns.first = vbox(main, 16);
    columns.second = consent;
    columns.firstFlex = 13;
    columns.secondFlex = 6;
    columns.firstMinWidth = 480;
    columns.secondMinWidth = 280;
    return new DesktopColumns(columns);
}

QWidget *PatientDetailDesktop::buildDatosTab()
{
    PatientDetailViewModel &vm = *_viewModel;
    auto field = [](TextController *controller, const QString &key, DesktopTextField::Params params) {
        auto *f = new DesktopTextField(params);
        f->setObjectName(key);
        if (auto *edit = qobject_cast<QLineEdit *>(f->editor()); edit && controller)
            bindTextField(edit, controller);
        return f;
    };
    auto labelled = [](const QString &label, QWidget *f) { return vbox({new DeskFieldLabel(label), f}, 6); };
    auto pair = [](QWidget *a, QWidget *b) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(a, 1, Qt::AlignTop);
        layout->addWidget(b ? b : new QWidget, 1, Qt::AlignTop);
        return row;
    };
    DesktopTextField::Params text;
    text.compact = true;
    DesktopTextField::Params phone = text;
    phone.keyboardType = DesktopTextField::KeyboardType::phone;
    DesktopTextField::Params mail = text;
    mail.keyboardType = DesktopTextField::KeyboardType::emailAddress;
    DesktopTextField::Params number = text;
    number.keyboardType = DesktopTextField::KeyboardType::decimalNumber;
    number.hint = QStringLiteral("2.500");

    AppSwitch::Params sw;
    sw.value = vm.whatsAppRecordatoriosOptOut();
    sw.onChanged = [this](bool value) { _viewModel->setWhatsAppRecordatoriosOptOut(value); };
    auto *whatsApp = new AppSwitch(sw);
    whatsApp->setObjectName(QStringLiteral("patient-whatsapp-opt-out"));
    auto *switchRow = hbox({line(QStringLiteral("No enviar WhatsApp de recordatorio"), AppTextStyles::body())}, 8, true,
                           Qt::AlignVCenter);
    qobject_cast<QHBoxLayout *>(switchRow->layout())->addWidget(whatsApp, 0, Qt::AlignVCenter);

    auto *validation = line(vm.validationMessage(), AppTextStyles::meta(), PaletteRole::danger);
    validation->setObjectName(QStringLiteral("patient-validation"));
    validation->setVisible(vm.hasValidationMessage());
    auto *saveError = line(QStringLiteral("No se pudo guardar. Intentá de nuevo."), AppTextStyles::meta(), PaletteRole::textMuted);
    saveError->setObjectName(QStringLiteral("patient-save-error"));
    saveError->setVisible(vm.hasError());
    AppButton::Params save;
    save.label = QStringLiteral("Guardar");
    save.size = AppButtonSize::small;
    save.onPressed = [this] { core::spawn(_viewModel->save(), "PatientDetailViewModel.save"); };
    auto *saveButton = new AppButton(save);
    saveButton->setObjectName(QStringLiteral("patient-save"));
    auto *saveRow = new QWidget;
    auto *saveLayout = new QHBoxLayout(saveRow);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    saveLayout->addStretch(1);
    saveLayout->addWidget(saveButton);

    auto *left = new DeskCard(
        vbox({line(QStringLiteral("Datos del paciente"), AppTextStyles::titleSm()),
              pair(labelled(QStringLiteral("Nombre"), field(_inputs.nombre, QStringLiteral("patient-nombre"), text)),
                   labelled(QStringLiteral("Apellido"), field(_inputs.apellido, QStringLiteral("patient-apellido"), text))),
              pair(labelled(QStringLiteral("Teléfono"), field(_inputs.telefono, QStringLiteral("patient-telefono"), phone)),
                   labelled(QStringLiteral("Email"), field(_inputs.email, QStringLiteral("patient-email"), mail))),
              pair(labelled(QStringLiteral("Precio sesión"), field(_inputs.precio, QStringLiteral("patient-precio"), number)),
                   nullptr),
              switchRow, validation, saveError, saveRow},
             16),
        QMargins(20, 20, 20, 20));
    left->setObjectName(QStringLiteral("patient-datos-form"));

    auto pickerRow = [](const QString &label, const QString &valueKey, const QString &value, const QString &detailKey,
                        const QString &detail, std::function<void()> action) {
        auto *surface = new TapSurface(TapSurface::WithoutAction::inert);
        auto *labelLine = line(label, AppTextStyles::tag(), PaletteRole::textMuted);
        labelLine->setUpperCase(true);
        auto *valueLine = line(value, AppTextStyles::label());
        valueLine->setObjectName(valueKey);
        QList<QWidget *> texts{labelLine, valueLine};
        if (!detailKey.isEmpty()) {
            auto *detailLine = line(detail, AppTextStyles::meta(), PaletteRole::textMuted);
            detailLine->setObjectName(detailKey);
            texts.append(detailLine);
        }
        auto *layout = new QHBoxLayout(surface);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->addWidget(vbox(texts, 2), 1);
        layout->addWidget(new IconGlyph(AppIcon(LucideIcons::chevronRight), 16, ThemeColor(PaletteRole::textMuted)));
        surface->setAction(std::move(action));
        surface->setAutoFillBackground(false);
        auto *frame = new DeskCard(surface, QMargins(0, 0, 0, 0));
        return frame;
    };
    auto *plantilla = pickerRow(QStringLiteral("Plantilla de nota"), QStringLiteral("patient-plantilla-value"),
                                vm.plantillaActual(), QStringLiteral("patient-plantilla-detail"), vm.plantillaDetalle(),
                                [this] {
                                    if (_inputs.elegirPlantilla)
                                        _inputs.elegirPlantilla();
                                });
    plantilla->setObjectName(QStringLiteral("note-style-picker"));
    auto *marco = pickerRow(QStringLiteral("Marco terapéutico"), QStringLiteral("patient-marco-value"), vm.marcoLabel(),
                            QString(), QString(), [this] {
                                if (_inputs.elegirMarco)
                                    _inputs.elegirMarco();
                            });
    marco->setObjectName(QStringLiteral("patient-marco-picker"));
    auto *right = new DeskCard(vbox({line(QStringLiteral("Notas con Halvora"), AppTextStyles::titleSm()), plantilla, marco}, 12),
                               QMargins(20, 20, 20, 20));

    DesktopColumns::Params columns;
    columns.first = left;
    columns.second = right;
    columns.firstFlex = 3;
    columns.secondFlex = 2;
    columns.firstMinWidth = 480;
    columns.secondMinWidth = 280;
    auto *tab = new DesktopColumns(columns);
    _datos = tab;
    return tab;
}

#include "moc_patient_detail_desktop.cpp"
