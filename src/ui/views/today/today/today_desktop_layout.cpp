/*
 * Builds the desktop version of the day page once, in the constructor, and afterwards only brings
 * it up to date from the view model. Each change signal runs refresh(), which sets the header and
 * the banners, decides whether a failed load hides the columns, and then hands over to the methods
 * for the next session, the day and the attention column. The widgets they touch are reached
 * through Parts. The timeline, the requests and the notes are compared with a text key and rebuilt
 * only when it differs, while the chat card is made once and refilled. Taps and the keyboard
 * shortcut start view model coroutines through core::spawn, behind a guarded pointer.
 */
#include "ui/views/today/today/today_desktop_layout.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/today/today/today_read_failures.h"
#include "ui/views/today/today/today_session_row.h"
#include "ui/views/today/today/today_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/box_rows.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/key_hint.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/screen_keys.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/today/today_banner.h"
#include "ui/widgets/today/today_initials_circle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

using models::ChatConversation;
using models::TodayDayItem;
using models::TodayNoteToReview;
using models::TodayRequest;
using models::TodaySession;
using models::TodaySessionStatus;

// Draws dashes 4 long with gaps of 3, since x advances by 7. The last dash is cut at the width:
// for a width of 10 the dashes run from 0 to 4 and from 7 to 10.
void DashedLinePainter::paint(QPainter &painter, const QSize &size) const
{
    painter.save();
    painter.setPen(QPen(_color, 1));
    // Half the height puts the line in the middle of the area; for the 1-unit high DashedLine that
    // is 0.5, the centre of its single pixel row.
    const double y = size.height() / 2.0;
    for (double x = 0; x < size.width(); x += 7)
        painter.drawLine(QPointF(x, y), QPointF(std::min<double>(x + 4, size.width()), y));
    painter.restore();
}

namespace {

using Tone = TodayInitialsCircle::Tone;

// A 1-unit high dashed rule in the border colour.
class DashedLine : public QWidget
{
public:
    DashedLine()
    {
        // The height is fixed and the width expands, so that two of these in a row share the space
        // left beside a label.
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setProperty("skeletonIgnore", true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is read from the current palette at each paint, so a changed theme shows at
        // the next repaint. On the first paint _painted is empty and the test stops there, before
        // the optional would be dereferenced.
        const DashedLinePainter next(AppPalette::current().borderStrong);
        if (!_painted || next.shouldRepaint(*_painted))
            _painted = next;
        QPainter painter(this);
        _painted->paint(painter, size());
    }

private:
    // Empty until the first paint; afterwards it holds the painter last used, which shouldRepaint
    // compares with the new one.
    std::optional<DashedLinePainter> _painted;
};

// A small filled circle (the bell's dot).
class StatusDot : public QWidget
{
public:
    explicit StatusDot(QColor color) : _color(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the ellipse is fill only, and no outline is added at the edge of the 8 by
        // 8 square.
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _color;
};

// Both lines have stretch 1 and the label has none, which keeps the text centred whatever its
// length. The widget is returned without a parent; the caller puts it in a layout that takes it
// over.
QWidget *freeGap(const QString &text)
{
    auto *gap = new QWidget;
    gap->setObjectName(QStringLiteral("today-free-gap"));
    auto *row = new QHBoxLayout(gap);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    row->addWidget(new DashedLine, 1, Qt::AlignVCenter);
    auto *label = new TextLine(text, AppTextStyles::sans(600, 12, 16), PaletteRole::textMuted);
    label->setMaxLines(1);
    row->addWidget(label);
    row->addWidget(new DashedLine, 1, Qt::AlignVCenter);
    return gap;
}

// The letter shown here has to agree with the Ctrl+R that the constructor registers with
// ScreenKeys. Changing one means changing the other.
QWidget *shortcutHint()
{
    auto *hint = new QWidget;
    auto *row = new QHBoxLayout(hint);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new TextLine(QStringLiteral("o presiona"), AppDesktopText::meta(), PaletteRole::textMuted));
    row->addWidget(new KeyHint(KeyHint::primary(QStringLiteral("R"))));
    hint->setProperty("skeletonIgnore", true);
    return hint;
}

// The constructor finds the label inside the chip again by its type, so the chip should go on
// holding a single TextLine.
QWidget *tag(const QString &text)
{
    auto *label = new TextLine(text, AppDesktopText::tag(), PaletteRole::textMuted);
    label->setUpperCase(true);
    label->setObjectName(QStringLiteral("today-next-modality"));
    auto *chip = new AppCard({.child = label,
                              .padding = QMargins(8, 3, 8, 3),
                              .radius = 6,
                              .backgroundColor = ThemeColor(PaletteRole::surfaceMuted),
                              .borderColor = ThemeColor(PaletteRole::surfaceMuted)});
    // A fixed policy keeps the chip at the size of its text instead of letting the row stretch it.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// The square bell of the header, outlined like the other header buttons.
class BellButton final : public TapSurface
{
public:
    // The constructor of the layout places the notification dot at coordinates worked out for this
    // 40 by 40 size, so a new size needs a new dot position too.
    BellButton() : TapSurface(WithoutAction::inert) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(isHovered() ? palette.surfaceMuted : palette.surface);
        // The inset of half a unit centres the 1-wide pen on the outermost pixels. Drawn on the
        // bare rectangle, half of the outline would fall outside the widget and be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// The glyph of 20 and the padding of 10 on both sides add up to the fixed 40. The border takes the
// colour of the background so that no outline shows.
QWidget *iconTile(AppIcon icon, PaletteRole role, PaletteRole background)
{
    auto *card = new AppCard({.child = new IconGlyph(icon, 20, ThemeColor(role)),
                              .padding = QMargins(10, 10, 10, 10),
                              .radius = 10,
                              .backgroundColor = ThemeColor(background),
                              .borderColor = ThemeColor(background)});
    card->setFixedSize(40, 40);
    return card;
}

// There is no side padding, which leaves the number the whole width of the tile. The size matches
// iconTile, so card headers line up whichever tile they get.
QWidget *countTile(int count, PaletteRole text, PaletteRole background)
{
    auto *number = new TextLine(QString::number(count), AppTextStyles::sans(700, 16, 20), text);
    number->setAlignment(Qt::AlignCenter);
    auto *card = new AppCard({.child = number,
                              .padding = QMargins(0, 10, 0, 10),
                              .radius = 10,
                              .backgroundColor = ThemeColor(background),
                              .borderColor = ThemeColor(background)});
    card->setFixedSize(40, 40);
    card->setObjectName(QStringLiteral("today-count-tile"));
    return card;
}

// "99+" from 100 on.
QWidget *countBadge(int count)
{
    // refreshAttention writes this text again on later changes with the same limit, so the two
    // places have to be changed together. For example, 99 is shown as it is and 100 becomes "99+".
    auto *text = new TextLine(count >= 100 ? QStringLiteral("99+") : QString::number(count),
                              AppTextStyles::sans(700, 12, 16), PaletteRole::onAi);
    text->setAlignment(Qt::AlignCenter);
    auto *card = new AppCard({.child = text,
                              .padding = QMargins(6, 4, 6, 4),
                              .radius = 12,
                              .backgroundColor = ThemeColor(PaletteRole::ai),
                              .borderColor = ThemeColor(PaletteRole::ai)});
    // A minimum and not a fixed size: one digit gets a 24 by 24 badge, while a longer text such as
    // "99+" can widen it.
    card->setMinimumSize(24, 24);
    card->setObjectName(QStringLiteral("today-chat-badge"));
    return card;
}

// Puts the tile on the left, the texts in the free width and the optional trailing widget at the
// right end. All three widgets end up owned by the returned header through its layout.
QWidget *cardHeader(QWidget *tile, const QString &title, const QString &subtitle, QWidget *trailing = nullptr)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new TextLine(title, AppDesktopText::title());
    // The chat card looks this line up by name to change its title later, so renaming it here
    // breaks that lookup.
    titleLine->setObjectName(QStringLiteral("today-card-title"));
    texts->addWidget(titleLine);
    // An empty subtitle adds no line at all, and the title is then centred against the tile on its
    // own.
    if (!subtitle.isEmpty())
        texts->addWidget(new TextLine(subtitle, AppDesktopText::meta(), PaletteRole::textMuted));
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    return header;
}

// Builds a row whose texts stay as given; the notes card that uses it is replaced as a whole when
// its data changes. ChatPreviewRow is the counterpart for rows that are refilled.
QWidget *previewRow(const QString &initials, const QString &name, const QString &preview, const QString &time,
                    Tone tone, std::function<void()> onTap)
{
    auto *row = new TapSurface(TapSurface::WithoutAction::inert);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    line->addWidget(new TodayInitialsCircle(initials, 28, tone));
    auto *nameLine = new TextLine(name, AppDesktopText::label());
    nameLine->setMaxLines(1);
    nameLine->setElide(true);
    // One of the two lines has to take the stretch, or the time would not be pushed to the right
    // edge. Without a preview that is the name, otherwise the preview.
    if (preview.isEmpty()) {
        line->addWidget(nameLine, 1);
    } else {
        line->addWidget(nameLine);
        auto *previewLine = new TextLine(preview, AppDesktopText::meta(), PaletteRole::textMuted);
        previewLine->setMaxLines(1);
        previewLine->setElide(true);
        line->addWidget(previewLine, 1);
    }
    line->addWidget(new TextLine(time, AppTextStyles::sans(700, 11, 14), PaletteRole::textMuted), 0, Qt::AlignVCenter);
    row->setAccessibleName(name);
    row->setAction(std::move(onTap));
    return row;
}

// A conversation of the chat card; its texts change in place.
class ChatPreviewRow final : public TapSurface
{
public:
    // Creates the lines empty and without an action; setConversation fills them and can be called
    // again as often as the chats change.
    ChatPreviewRow() : TapSurface(WithoutAction::inert)
    {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(10);
        _initials = new TodayInitialsCircle(QString(), 28, Tone::ai);
        line->addWidget(_initials);
        _name = new TextLine(QString(), AppDesktopText::label());
        _name->setMaxLines(1);
        _name->setElide(true);
        line->addWidget(_name);
        _preview = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
        _preview->setMaxLines(1);
        _preview->setElide(true);
        // The stretch starts on the preview. setConversation moves part of it to the name when
        // there is no preview to show.
        line->addWidget(_preview, 1);
        _time = new TextLine(QString(), AppTextStyles::sans(700, 11, 14), PaletteRole::textMuted);
        line->addWidget(_time, 0, Qt::AlignVCenter);
    }

    // Replaces the texts and the tap action together, so that a reused row opens the conversation
    // it currently shows and not the one it showed before.
    void setConversation(const QString &initials, const QString &name, const QString &preview, const QString &time,
              std::function<void()> onTap)
    {
        _initials->setInitials(initials);
        _name->setText(name);
        _preview->setText(preview);
        // A hidden widget takes no room in a Qt layout, so the preview's own stretch has no effect
        // while it is hidden.
        _preview->setVisible(!preview.isEmpty());
        // Without a preview the name takes the free width.
        static_cast<QHBoxLayout *>(layout())->setStretchFactor(_name, preview.isEmpty() ? 1 : 0);
        _time->setText(time);
        setAccessibleName(name);
        setAction(std::move(onTap));
    }

private:
    // These four are set once in the constructor and belong to the row as its Qt children, so the
    // row never deletes them itself.
    TodayInitialsCircle *_initials;
    TextLine *_name;
    TextLine *_preview;
    TextLine *_time;
};

// The first word of a trimmed name (runs of blanks separate words); a blank name as given.
QString firstName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Splitting a blank name would give an empty string, so it is returned untouched, blanks
    // included.
    if (trimmed.isEmpty())
        return name;
    // The trim above matters here: with leading blanks the first piece of the split would be
    // empty. For "  a   b " the trimmed text is "a   b" and the result "a".
    return trimmed.split(QRegularExpression(QStringLiteral("\\s+"))).value(0);
}

// Text form of the session fields that refreshDay compares to decide on a rebuild. A field newly
// shown in the row has to be added to this key or to the one in refreshDay, or a change in it
// alone would leave the old row standing.
QString sessionKey(const TodaySession &s)
{
    // The bars keep neighbouring fields apart: "ab" and "c" give "ab|c", while "a" and "bc" give
    // "a|bc". The online flag is written as 0 or 1, and a missing recurrence label as nothing.
    return s.startLabel + QLatin1Char('|') + s.endLabel + QLatin1Char('|') + s.patientName + QLatin1Char('|')
           + QString::number(int(s.status)) + QLatin1Char('|') + QString::number(s.online) + QLatin1Char('|')
           + s.recurrenceLabel.value_or(QString());
}

} // namespace

// Holds the widgets that are still needed after construction, with the keys of what they show. The
// destructor frees the struct, while the widgets belong to the Qt parent tree and must not be
// deleted through it, except for the requests and notes cards that refreshAttention replaces.
struct TodayDesktopLayout::Parts {
    QWidget *banners = nullptr;
    TodayBanner *uploads = nullptr;
    TodayBanner *agenda = nullptr;
    TodayBanner *credits = nullptr;
    TapSurface *bell = nullptr;
    QWidget *bellDot = nullptr;

    // This card and manualCard take the same place at the top of the main column;
    // refreshNextSession shows exactly one of them.
    AppCard *nextCard = nullptr;
    TextLine *nextLabel = nullptr;
    TextLine *nextModality = nullptr;
    TodayInitialsCircle *nextInitials = nullptr;
    TextLine *nextName = nullptr;
    TextLine *nextDetail = nullptr;
    QWidget *recapBlock = nullptr;
    TextLine *recapText = nullptr;
    TextLine *firstSession = nullptr;
    AppButton *prepButton = nullptr;
    AppCard *manualCard = nullptr;

    TextLine *daySubtitle = nullptr;
    QWidget *timeline = nullptr;
    QVBoxLayout *timelineLayout = nullptr;
    TextLine *dayEmpty = nullptr;
    // Describes the rows now in the timeline. It starts empty, which agrees with a timeline that
    // has no rows yet.
    QString timelineKey;

    // Kept only for the Tab order, where it follows the timeline.
    QWidget *agendaLink = nullptr;
    // The order in this layout is title, requests, chat if it was created, notes if there are
    // some, and a closing stretch. The insert positions in refreshAttention depend on it.
    QVBoxLayout *attention = nullptr;
    // Null until the first refreshAttention; from then on some requests card is always in place,
    // even when there are no requests.
    QWidget *requests = nullptr;
    // Null until the first unread chat is shown. After that the card stays and is only hidden or
    // shown, and the two text pointers and the rows below are valid as long as it is.
    QWidget *chat = nullptr;
    TextLine *chatTitle = nullptr;
    TextLine *chatBadge = nullptr;
    QList<ChatPreviewRow *> chatRows;
    // Null whenever there is nothing to review, in step with an empty notesKey.
    QWidget *notes = nullptr;
    QString requestsKey;
    QString notesKey;
};

// Every widget that does not depend on data is created here, so the refresh methods can use most
// of Parts without null checks. Only the requests, chat and notes cards and the timeline rows come
// later.
TodayDesktopLayout::TodayDesktopLayout(TodayViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _p(new Parts)
{
    setObjectName(QStringLiteral("today-desktop"));
    setAccessibleName(QStringLiteral("Hoy"));
    QPointer<TodayViewModel> vm(viewModel);
    // Turns a view model coroutine without arguments into a plain callback. The QPointer becomes
    // null when the view model is destroyed, so a later tap does nothing. The label is kept as a
    // bare pointer, so it has to be a string literal or something that lives as long as the
    // callback. Operations that take an argument need a lambda of their own, as the rows have.
    const auto run = [vm](core::Task<> (TodayViewModel::*operation)(), const char *where) {
        return [vm, operation, where] {
            if (vm)
                core::spawn((vm.data()->*operation)(), where);
        };
    };

    // Header: the greeting and the two actions that stay live while the day loads.
    AppButton::Params nuevo;
    nuevo.label = QStringLiteral("Nuevo paciente");
    nuevo.icon = LucideIcons::userPlus;
    nuevo.variant = AppButtonVariant::secondary;
    nuevo.size = AppButtonSize::small;
    nuevo.onPressed = run(&TodayViewModel::openNuevoPaciente, "TodayViewModel.openNuevoPaciente");
    auto *nuevoButton = new AppButton(nuevo);
    nuevoButton->setObjectName(QStringLiteral("today-new-patient"));
    _p->bell = new BellButton;
    _p->bell->setObjectName(QStringLiteral("today-bell"));
    _p->bell->setToolTip(QStringLiteral("Solicitudes de turno"));
    {
        auto *bellLayout = new QHBoxLayout(_p->bell);
        bellLayout->setContentsMargins(0, 0, 0, 0);
        bellLayout->addWidget(new IconGlyph(LucideIcons::bell, 20, ThemeColor(PaletteRole::text)), 0, Qt::AlignCenter);
        // The dot is placed by hand and not by the layout. In the 40 by 40 button the centred
        // glyph covers 10 to 30, and the dot covers 27 to 35 across and 6 to 14 down, at the
        // glyph's upper right. It is parented after the glyph, so it is drawn over it.
        _p->bellDot = new StatusDot(AppPalette::current().danger);
        _p->bellDot->setParent(_p->bell);
        _p->bellDot->move(27, 6);
    }
    _p->bell->setAction(run(&TodayViewModel::openRequests, "TodayViewModel.openRequests"));
    DesktopPageHeader::Params header;
    // Only a first value: refresh(), called at the end of this constructor, replaces it with the
    // greeting as soon as there is a view model.
    header.title = QStringLiteral("Hola, ");
    // The date arrives with the first load; the line is there from the start.
    header.eyebrow = QStringLiteral(" ");
    header.actions = {nuevoButton, _p->bell};
    // The whole column is under the loading placeholder but these two, which
    // stay live while the day loads.
    nuevoButton->setProperty("skeletonKeep", true);
    _p->bell->setProperty("skeletonKeep", true);
    _header = new DesktopPageHeader(header);
    _header->setObjectName(QStringLiteral("today-shell"));

    _error = new LoadFailedNotice(viewModel, {.name = QStringLiteral("today-error"),
                                              .message = QStringLiteral("No se pudo cargar el día."),
                                              .desktop = true});

    // Banners, in their fixed order.
    _p->banners = new QWidget;
    auto *bannerColumn = new QVBoxLayout(_p->banners);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(10);
    // This text is shown by no refresh: whenever uploads are pending, refresh() sets a new one
    // together with the count.
    _p->uploads = new TodayBanner({.tone = TodayBanner::Tone::warn,
                                   .icon = LucideIcons::cloudUpload,
                                   .text = QStringLiteral("La conexión está lenta. Las sesiones pueden tardar un rato "
                                                          "en procesarse."),
                                   .onTap = run(&TodayViewModel::openPendingUploads, "TodayViewModel.openPendingUploads")});
    _p->uploads->setObjectName(QStringLiteral("today-pending-uploads-banner"));
    // Unlike its neighbours this banner keeps the text given here; refresh() only shows or hides
    // it.
    _p->agenda = new TodayBanner({.tone = TodayBanner::Tone::warn,
                                  .icon = LucideIcons::calendarX,
                                  .text = QStringLiteral("Tu agenda está cerrada. Configurá tu disponibilidad para que "
                                                         "los pacientes puedan pedir turno."),
                                  .onTap = run(&TodayViewModel::openDisponibilidad, "TodayViewModel.openDisponibilidad")});
    _p->agenda->setObjectName(QStringLiteral("today-no-availability-banner"));
    // No text is given, because refresh() fills in the balance under the same condition that lets
    // the banner be seen.
    _p->credits = new TodayBanner({.tone = TodayBanner::Tone::danger,
                                   .icon = LucideIcons::alertTriangle,
                                   .onTap = run(&TodayViewModel::openMisCreditos, "TodayViewModel.openMisCreditos")});
    _p->credits->setObjectName(QStringLiteral("today-low-credits-banner"));
    bannerColumn->addWidget(_p->uploads);
    bannerColumn->addWidget(_p->agenda);
    bannerColumn->addWidget(_p->credits);

    // The next session.
    auto *next = new QWidget;
    auto *nextColumn = new QVBoxLayout(next);
    nextColumn->setContentsMargins(0, 0, 0, 0);
    nextColumn->setSpacing(14);
    auto *top = new QHBoxLayout;
    _p->nextLabel = new TextLine(QString(), AppDesktopText::overline(), PaletteRole::primary);
    _p->nextLabel->setUpperCase(true);
    _p->nextLabel->setObjectName(QStringLiteral("today-next-label"));
    top->addWidget(_p->nextLabel, 1);
    QWidget *modality = tag(QString());
    // The label is fetched out of the chip because tag() returns only the card. This relies on the
    // card having taken the label as a descendant by now; refreshNextSession uses the pointer
    // without a null check.
    _p->nextModality = modality->findChild<TextLine *>();
    top->addWidget(modality);
    nextColumn->addLayout(top);
    auto *patient = new QHBoxLayout;
    patient->setSpacing(14);
    _p->nextInitials = new TodayInitialsCircle(QString(), 56, Tone::primary);
    patient->addWidget(_p->nextInitials);
    auto *patientTexts = new QVBoxLayout;
    patientTexts->setSpacing(2);
    _p->nextName = new TextLine(QString(), AppDesktopText::headingLg());
    _p->nextName->setMaxLines(1);
    _p->nextName->setElide(true);
    _p->nextName->setObjectName(QStringLiteral("today-next-name"));
    _p->nextDetail = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _p->nextDetail->setObjectName(QStringLiteral("today-next-detail"));
    patientTexts->addWidget(_p->nextName);
    patientTexts->addWidget(_p->nextDetail);
    patient->addLayout(patientTexts, 1);
    nextColumn->addLayout(patient);
    {
        auto *recapColumn = new QVBoxLayout;
        recapColumn->setSpacing(6);
        auto *recapHead = new QHBoxLayout;
        recapHead->setSpacing(6);
        recapHead->addWidget(new IconGlyph(LucideIcons::sparkles, 14, ThemeColor(PaletteRole::ai)));
        recapHead->addWidget(new TextLine(QStringLiteral("REPASO LISTO"), AppDesktopText::overline(), PaletteRole::ai), 1);
        recapColumn->addLayout(recapHead);
        _p->recapText = new TextLine(QString(), AppDesktopText::body());
        // A long recap is cut after four lines with an ellipsis, which limits how far it can push
        // the buttons down.
        _p->recapText->setMaxLines(4);
        _p->recapText->setElide(true);
        _p->recapText->setObjectName(QStringLiteral("today-recap"));
        recapColumn->addWidget(_p->recapText);
        auto *recapInner = new QWidget;
        // The layout was filled before it had a widget. Setting it here makes Qt hand all the
        // widgets in it to recapInner as children.
        recapInner->setLayout(recapColumn);
        recapColumn->setContentsMargins(0, 0, 0, 0);
        _p->recapBlock = new AppCard({.child = recapInner,
                                      .padding = QMargins(14, 12, 14, 12),
                                      .radius = 12,
                                      .backgroundColor = ThemeColor(PaletteRole::aiSoft),
                                      .borderColor = ThemeColor(PaletteRole::aiSoft)});
        nextColumn->addWidget(_p->recapBlock);
    }
    // Takes the place of the recap block for a new patient; refreshNextSession never shows both.
    _p->firstSession =
        new TextLine(QStringLiteral("Primera sesión con este paciente."), AppDesktopText::body(), PaletteRole::textMuted);
    _p->firstSession->setObjectName(QStringLiteral("today-first-session"));
    nextColumn->addWidget(_p->firstSession);
    AppButton::Params prep;
    prep.variant = AppButtonVariant::secondary;
    prep.size = AppButtonSize::small;
    prep.label = QStringLiteral("Preparar");
    prep.onPressed = run(&TodayViewModel::openPrep, "TodayViewModel.openPrep");
    // Kept in Parts because its label and its visibility depend on the recap. The start button
    // beside it never changes and is not kept.
    _p->prepButton = new AppButton(prep);
    _p->prepButton->setObjectName(QStringLiteral("today-prep"));
    AppButton::Params start;
    start.label = QStringLiteral("Iniciar y grabar");
    start.icon = LucideIcons::mic;
    start.size = AppButtonSize::small;
    start.onPressed = run(&TodayViewModel::startSession, "TodayViewModel.startSession");
    auto *startButton = new AppButton(start);
    startButton->setObjectName(QStringLiteral("today-start-session"));
    // The hint appears in both this card and the manual one, since the one shortcut of the page is
    // active whichever card is showing.
    nextColumn->addWidget(new WrapRow({.items = {_p->prepButton, startButton, shortcutHint()}, .spacing = 10, .runSpacing = 10}));
    _p->nextCard = new AppCard({.child = next, .padding = QMargins(24, 22, 24, 22)});
    _p->nextCard->setObjectName(QStringLiteral("today-next-session"));

    // The manual start, when no session is ahead.
    {
        auto *manual = new QWidget;
        auto *column = new QVBoxLayout(manual);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new TextLine(QStringLiteral("NO TIENES CONSULTAS AGENDADAS"), AppDesktopText::overline(),
                                       PaletteRole::primary));
        column->addWidget(new TextLine(QStringLiteral("Iniciar una sesión"), AppDesktopText::headingLg()));
        column->addWidget(new TextLine(QStringLiteral("Grabá con el micrófono o usá un archivo de audio."),
                                       AppDesktopText::meta(), PaletteRole::textMuted));
        AppButton::Params agenda;
        agenda.label = QStringLiteral("Agenda");
        agenda.icon = LucideIcons::calendar;
        agenda.variant = AppButtonVariant::secondary;
        agenda.size = AppButtonSize::small;
        agenda.onPressed = run(&TodayViewModel::openAgenda, "TodayViewModel.openAgenda");
        AppButton::Params iniciar;
        iniciar.label = QStringLiteral("Iniciar");
        iniciar.size = AppButtonSize::small;
        iniciar.onPressed = run(&TodayViewModel::startManualSession, "TodayViewModel.startManualSession");
        auto *iniciarButton = new AppButton(iniciar);
        iniciarButton->setObjectName(QStringLiteral("today-manual-start"));
        column->addSpacing(6);
        column->addWidget(new WrapRow({.items = {new AppButton(agenda), iniciarButton, shortcutHint()}, .spacing = 10, .runSpacing = 10}));
        // Built up front like the next session card, so that switching between them is only a
        // matter of visibility.
        _p->manualCard = new AppCard({.child = manual, .padding = QMargins(24, 22, 24, 22)});
        _p->manualCard->setObjectName(QStringLiteral("today-manual-card"));
    }

    // The day.
    auto *day = new QWidget;
    auto *dayColumn = new QVBoxLayout(day);
    dayColumn->setContentsMargins(0, 0, 0, 0);
    dayColumn->setSpacing(12);
    auto *dayTitle = new TextLine(QStringLiteral("Tu día"), AppDesktopText::heading());
    dayTitle->setHeading(true);
    _p->daySubtitle = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _p->daySubtitle->setObjectName(QStringLiteral("today-day-subtitle"));
    auto *dayHead = new QHBoxLayout;
    dayHead->addWidget(dayTitle);
    dayHead->addStretch(1);
    dayHead->addWidget(_p->daySubtitle);
    dayColumn->addLayout(dayHead);
    _p->timeline = new QWidget;
    _p->timeline->setObjectName(QStringLiteral("today-timeline"));
    // refreshDay empties and refills this layout, so nothing permanent should be added to it. The
    // empty text and the agenda link are siblings of the timeline for that reason.
    _p->timelineLayout = new QVBoxLayout(_p->timeline);
    _p->timelineLayout->setContentsMargins(0, 0, 0, 0);
    _p->timelineLayout->setSpacing(2);
    dayColumn->addWidget(_p->timeline);
    _p->dayEmpty = new TextLine(QStringLiteral("Sin sesiones hoy"), AppDesktopText::body(), PaletteRole::textMuted);
    dayColumn->addWidget(_p->dayEmpty);
    {
        auto *link = new TapSurface(TapSurface::WithoutAction::inert);
        link->setObjectName(QStringLiteral("today-agenda"));
        _p->agendaLink = link;
        link->setAccessibleName(QStringLiteral("Ver la agenda completa"));
        link->setFixedHeight(40);
        auto *linkRow = new QHBoxLayout(link);
        linkRow->setContentsMargins(0, 0, 0, 0);
        linkRow->setSpacing(6);
        // Icon and label share the row's middle.
        linkRow->addWidget(new IconGlyph(LucideIcons::calendar, 16, ThemeColor(PaletteRole::primary)), 0, Qt::AlignVCenter);
        linkRow->addWidget(new TextLine(QStringLiteral("Ver la agenda completa"), AppDesktopText::label(), PaletteRole::primary),
                           0, Qt::AlignVCenter);
        link->setAction(run(&TodayViewModel::openAgenda, "TodayViewModel.openAgenda"));
        // The stretch after the link keeps it as wide as its icon and label, so that the empty
        // rest of the line does not react to taps.
        auto *linkLine = new QHBoxLayout;
        linkLine->addWidget(link);
        linkLine->addStretch(1);
        dayColumn->addLayout(linkLine);
    }
    auto *dayCard = new AppCard({.child = day, .padding = QMargins(24, 20, 24, 16)});
    dayCard->setObjectName(QStringLiteral("today-day"));

    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("today-main-column"));
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(20);
    mainColumn->addWidget(_p->nextCard);
    mainColumn->addWidget(_p->manualCard);
    mainColumn->addWidget(dayCard);
    // Takes up the surplus height, so the cards stay at the top at their own height when the other
    // column is taller.
    mainColumn->addStretch(1);

    auto *attention = new QWidget;
    attention->setObjectName(QStringLiteral("today-attention-column"));
    _p->attention = new QVBoxLayout(attention);
    _p->attention->setContentsMargins(0, 0, 0, 0);
    _p->attention->setSpacing(16);
    auto *attentionTitle = new TextLine(QStringLiteral("Lo que necesita tu atención"), AppDesktopText::heading());
    attentionTitle->setHeading(true);
    _p->attention->addWidget(attentionTitle);
    // This stretch has to stay the last item: the notes card is inserted just before it by
    // counting back from the end.
    _p->attention->addStretch(1);

    // The free width is meant to be split 9 to 5. Side by side at their minimum widths the columns
    // need 480 + 24 + 320 = 824.
    _columns = new DesktopColumns({.first = main,
                                   .second = attention,
                                   .firstFlex = 9,
                                   .secondFlex = 5,
                                   .firstMinWidth = 480,
                                   .secondMinWidth = 320,
                                   .gap = 24});
    _columns->setObjectName(QStringLiteral("today-columns"));

    // Banners and columns are separate children, so that a failed load can hide the columns and
    // still leave a banner visible.
    _body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(20);
    bodyColumn->addWidget(_p->banners);
    bodyColumn->addWidget(_columns);

    // The page's one column: header, then the error or the day, all of it
    // inside the loading placeholder.
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(24);
    columnLayout->addWidget(_header);
    columnLayout->addWidget(_error);
    columnLayout->addWidget(_body);
    // The placeholder starts switched off; the refresh() at the end sets it from the view model's
    // busy state.
    _skeleton = new AppSkeleton({.loading = false, .child = column});
    _skeleton->setObjectName(QStringLiteral("today-loading"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage({.children = {_skeleton}}));

    // Cards and rows are rebuilt as their own data comes (the day's sessions
    // after the agenda link, the requests after the chats): Tab walks each
    // column from the top, as it reads, not in the order they were built.
    core::FocusKeeper::keepOrder(this, [this] {
        // The list is put together each time the lambda runs and not stored once, because the
        // requests and notes cards are deleted and replaced during the life of the page.
        QList<QWidget *> parts{_p->nextCard, _p->manualCard, _p->timeline, _p->agendaLink};
        // Items without a widget, such as the closing stretch, return null here and are skipped.
        for (int i = 0; i < _p->attention->count(); ++i)
            if (QWidget *part = _p->attention->itemAt(i)->widget())
                parts << part;
        return parts;
    });

    auto *keys = new ScreenKeys(this);
    // Qt maps this modifier to the Command key on macOS, so the shortcut needs no separate entry
    // there.
    keys->add({QKeySequence(Qt::CTRL | Qt::Key_R)}, run(&TodayViewModel::startFromShortcut, "TodayViewModel.startFromShortcut"));
    // With this object as the receiver, Qt ends the connection by itself when the layout is
    // destroyed.
    if (viewModel)
        connect(viewModel, &core::BaseViewModel::changed, this, &TodayDesktopLayout::refresh);
    // Brings the page to the present state at once, since the view model may have loaded before
    // the signal was connected.
    refresh();
}

TodayDesktopLayout::~TodayDesktopLayout()
{
    // Frees only the struct. The widgets are deleted afterwards by the base class, as children of
    // this widget.
    delete _p;
}

// May be called at any time and any number of times. The order inside matters: the visibility of
// the banners is settled first, then that of the body, and the three partial refreshes run only if
// the failure does not take the page over.
void TodayDesktopLayout::refresh()
{
    if (!_viewModel)
        return;
    const TodayViewModel &vm = *_viewModel;
    const bool loading = vm.busy(TodayViewModel::contentKey());
    _header->titleLine()->setText(vm.greeting());
    // The line is found by its object name inside the header, and if there is none the date is
    // left out. An empty date is written as a blank, which keeps the line's height from
    // collapsing.
    if (auto *eyebrow = _header->findChild<TextLine *>(QStringLiteral("desktop-page-eyebrow")))
        eyebrow->setText(vm.dateLabel().isEmpty() ? QStringLiteral(" ") : vm.dateLabel());
    const int pending = vm.pendingRequests();
    _p->bellDot->setVisible(vm.hasNotifications());
    // A dot says nothing to a screen reader, so the count goes into the accessible name: 1 gives
    // "Notificaciones, 1 nueva" and 3 gives "Notificaciones, 3 nuevas". Without notifications the
    // name stands alone.
    _p->bell->setAccessibleName(!vm.hasNotifications()
                                    ? QStringLiteral("Notificaciones")
                                    : QStringLiteral("Notificaciones, ") + QString::number(pending)
                                          + (pending == 1 ? QStringLiteral(" nueva") : QStringLiteral(" nuevas")));

    // A day read before stays under a reload that failed (a bar over the
    // page says so); the failure stands alone only with nothing to keep.
    const bool failed = vm.failureStandsAlone();
    // A day that could not load still says what happens to the audio of the
    // sessions: in an outage that is the reason, and the one thing to know.
    _columns->setVisible(!failed);
    // Set before the early return for a failure below, or a load that failed would leave the
    // placeholder on.
    _skeleton->setLoading(loading);

    _p->uploads->setVisible(vm.pendingUploadsCount() > 0);
    // A hidden banner keeps its old contents, so they are only renewed when it shows. The call
    // passes a complete set, tap action included. In that lambda vm is a captured copy of
    // _viewModel, not the reference of the same name above, so it can be tested when the tap
    // comes.
    if (vm.pendingUploadsCount() > 0)
        _p->uploads->setParams({.tone = TodayBanner::Tone::warn,
                                .icon = LucideIcons::cloudUpload,
                                .text = vm.pendingUploadsBannerText(),
                                .countText = vm.pendingUploadsBannerCountLabel(),
                                .onTap = [vm = _viewModel] {
                                    if (vm)
                                        core::spawn(vm->openPendingUploads(), "TodayViewModel.openPendingUploads");
                                }});
    // This banner and the credits one depend on data of the day, so they are held back when the
    // load failed; the uploads banner above is not.
    _p->agenda->setVisible(!failed && vm.showNoAvailabilityBanner());
    _p->credits->setVisible(!failed && vm.showLowCreditsBanner());
    // With a balance label of 12 and 88 percent used, the text ends in "Quedan 12 créditos (88 %
    // usado)".
    if (vm.showLowCreditsBanner())
        _p->credits->setParams({.tone = TodayBanner::Tone::danger,
                                .icon = LucideIcons::alertTriangle,
                                .text = QStringLiteral("Te estás quedando sin créditos · Quedan ")
                                        + vm.creditsBalanceLabel() + QStringLiteral(" créditos (")
                                        + QString::number(vm.creditsUsedPercent()) + QStringLiteral(" % usado)"),
                                .onTap = [vm = _viewModel] {
                                    if (vm)
                                        core::spawn(vm->openMisCreditos(), "TodayViewModel.openMisCreditos");
                                }});
    // isHidden() reads each banner's own flag. isVisible() would also be false as long as a parent
    // is not on screen, as during the first refresh, and the container would then never be opened.
    // The three banners must have been set before this line.
    _p->banners->setVisible(!_p->uploads->isHidden() || !_p->agenda->isHidden() || !_p->credits->isHidden());
    // After a failure the body stays only for the sake of a banner. Without one it is hidden, so
    // that it leaves no empty space under the error.
    _body->setVisible(!failed || !_p->banners->isHidden());
    // The cards and their keys are left as they were. The next refresh that succeeds compares
    // against those keys and rebuilds only what has changed since.
    if (failed)
        return;

    refreshNextSession();
    refreshDay();
    refreshAttention();
}

// Expects a view model, which refresh() has already checked. The widgets are the same ones
// throughout; only texts and visibility change.
void TodayDesktopLayout::refreshNextSession()
{
    const TodayViewModel &vm = *_viewModel;
    // While the day loads the card is shown even without a session, so that the placeholder has
    // its shape to cover and the manual card does not flash up first.
    const bool showNext = vm.busy(TodayViewModel::contentKey()) || vm.nextSession().has_value();
    _p->nextCard->setVisible(showNext);
    _p->manualCard->setVisible(!showNext);
    if (!showNext)
        return;
    _p->nextLabel->setText(vm.nextSessionLabel());
    _p->nextModality->setText(vm.nextSessionModality());
    _p->nextInitials->setInitials(TodayViewModel::_initials(vm.nextPatientName()));
    _p->nextName->setText(vm.nextPatientName());
    _p->nextDetail->setText(vm.nextSessionDetail());
    // Three cases follow. With a recap, its block shows and the button reads "Ver repaso". Without
    // one, a first session shows the notice and no button. Without one for a known patient, only
    // the button shows, reading "Preparar".
    const std::optional<QString> recap = vm.recapPreview();
    _p->recapBlock->setVisible(recap.has_value());
    _p->recapText->setText(recap.value_or(QString()));
    _p->firstSession->setVisible(!recap && vm.isFirstSession());
    // Hidden only when both are missing: no recap and no earlier session. A recap is enough to
    // keep the button, even on a first session.
    _p->prepButton->setVisible(recap.has_value() || !vm.isFirstSession());
    _p->prepButton->setLabel(recap ? QStringLiteral("Ver repaso") : QStringLiteral("Preparar"));
}

// Rebuilds the timeline only when its key changes. An unrelated change in the view model therefore
// leaves the existing rows alone, along with the focus or hover they may have.
void TodayDesktopLayout::refreshDay()
{
    const TodayViewModel &vm = *_viewModel;
    const QString subtitle = vm.daySubtitle();
    _p->daySubtitle->setText(subtitle);
    _p->daySubtitle->setVisible(!subtitle.isEmpty());
    const QList<TodayDayItem> items = vm.dayTimeline();
    QString key;
    // One line of key per item. A session adds its meta text and r or - for a note being retried,
    // since both are passed to the row; a free gap adds just its label.
    for (const TodayDayItem &item : items)
        key += item.session ? sessionKey(*item.session) + vm.sessionMeta(*item.session)
                                  + (vm.retryingNote(item.session->sesionId.value_or(QString())) ? u'r' : u'-')
                                  + QLatin1Char('\n')
                            : item.freeLabel.value_or(QString()) + QLatin1Char('\n');
    // These two come before the comparison on purpose. On a first refresh without items the key
    // equals the initial empty one and the method returns below, but the empty text still has to
    // be shown and the timeline hidden.
    _p->dayEmpty->setVisible(items.isEmpty());
    _p->timeline->setVisible(!items.isEmpty());
    if (key == _p->timelineKey)
        return;
    _p->timelineKey = key;
    BoxRows::clear(_p->timelineLayout);
    // The rows outlive this call and perhaps the view model, so their callbacks test this pointer
    // and not the local reference.
    QPointer<TodayViewModel> guard(_viewModel);
    int index = 0;
    for (const TodayDayItem &item : items) {
        if (item.freeLabel) {
            _p->timelineLayout->addWidget(freeGap(*item.freeLabel));
            continue;
        }
        // An item without a free label must carry a session, as it is dereferenced unchecked. The
        // copy is needed because the callbacks keep the session after the local list of items is
        // gone.
        const TodaySession session = *item.session;
        // A session without an id gives an empty string here, the same value that the key above
        // passes to retryingNote.
        const QString sesionId = session.sesionId.value_or(QString());
        auto *row = new TodaySessionRow({.session = session,
                                         .meta = vm.sessionMeta(session),
                                         .onTap =
                                             [guard, session] {
                                                 if (guard)
                                                     core::spawn(guard->openSession(session), "TodayViewModel.openSession");
                                             },
                                         .onRetry =
                                             [guard, sesionId] {
                                                 if (guard)
                                                     core::spawn(guard->retryNote(sesionId), "TodayViewModel.retryNote");
                                             },
                                         .retrying = vm.retryingNote(sesionId)});
        // Only sessions are numbered. For a session, a gap and another session the names are
        // today-session-0 and today-session-1.
        row->setObjectName(QStringLiteral("today-session-%1").arg(index++));
        _p->timelineLayout->addWidget(row);
    }
}

// Works through the cards from top to bottom, and that order is needed: the chat card is inserted
// at a position that counts on the requests card being there already.
void TodayDesktopLayout::refreshAttention()
{
    const TodayViewModel &vm = *_viewModel;
    QPointer<TodayViewModel> guard(_viewModel);

    // Requests.
    const QList<TodayRequest> preview = vm.requestPreview();
    const int visibleCount = int(vm.visibleRequests().size());
    // A preview that is at hand wins over a failed read; the failure card appears only when there
    // would be nothing else to show.
    const bool requestsUnread = vm.requestsUnread() && preview.isEmpty();
    // With 5 visible requests, 3 of them beyond the preview, and no failure the key begins "5|3-".
    // After a failed read the last sign is x, or r during a retry. The key is never empty, so the
    // first refresh always builds a card.
    QString requestsKey = QString::number(visibleCount) + QLatin1Char('|') + QString::number(vm.moreRequests())
                          + (requestsUnread ? (vm.retryingRequests() ? u'r' : u'x') : u'-');
    for (const TodayRequest &request : preview)
        requestsKey += request.patientName + request.detail + request.whenLabel;
    if (requestsKey != _p->requestsKey || !_p->requests) {
        _p->requestsKey = requestsKey;
        // Counts the requests and notes updates that go through a rebuild and the one creation of
        // the chat card. Texts changed in place and timeline rows are not counted.
        ++_rebuilds;
        // Deleting the widget also takes it out of the layout. The pointer dangles until one of
        // the three branches below sets it, so each of them has to assign a new card.
        delete _p->requests;
        const auto openAll = [guard] {
            if (guard)
                core::spawn(guard->openRequests(), "TodayViewModel.openRequests");
        };
        if (requestsUnread) {
            _p->requests = todayRequestsFailedCard(guard, AppDesktopText::label());
        } else if (preview.isEmpty()) {
            // The empty state remains a card that can be tapped and leads to the same place as the
            // full list.
            auto *content = new QWidget;
            auto *row = new QHBoxLayout(content);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(12);
            row->addWidget(new IconGlyph(LucideIcons::inbox, 20, ThemeColor(PaletteRole::textMuted)));
            row->addWidget(new TextLine(QStringLiteral("Sin solicitudes de turno pendientes"), AppDesktopText::label(),
                                        PaletteRole::textMuted),
                           1);
            row->addWidget(new IconGlyph(LucideIcons::chevronRight, 18, ThemeColor(PaletteRole::textMuted)));
            auto *card = new AppCard({.child = content, .onTap = openAll});
            card->setObjectName(QStringLiteral("today-requests"));
            _p->requests = card;
        } else {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(10);
            // The tile counts all visible requests, which can be more than the rows listed
            // underneath.
            column->addWidget(cardHeader(countTile(visibleCount, PaletteRole::onPrimary, PaletteRole::primary),
                                         QStringLiteral("Solicitudes de turno"),
                                         QStringLiteral("Llegaron por tu link de admisión")));
            int index = 0;
            for (const TodayRequest &request : preview) {
                auto *row = new TapSurface(TapSurface::WithoutAction::inert);
                row->setObjectName(QStringLiteral("today-request-%1").arg(index++));
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, 4, 0, 4);
                line->setSpacing(10);
                line->addWidget(new TodayInitialsCircle(TodayViewModel::_initials(request.patientName), 32, Tone::primary));
                auto *texts = new QVBoxLayout;
                texts->setSpacing(1);
                auto *name = new TextLine(request.patientName, AppDesktopText::label());
                name->setMaxLines(1);
                auto *detail = new TextLine(request.detail, AppDesktopText::meta(), PaletteRole::textMuted);
                detail->setMaxLines(1);
                texts->addWidget(name);
                texts->addWidget(detail);
                line->addLayout(texts, 1);
                line->addWidget(new TextLine(request.whenLabel, AppDesktopText::metaStrong(), PaletteRole::primary), 0,
                                Qt::AlignVCenter);
                // The loop variable refers to a local list that is gone when the tap comes, so the
                // action keeps its own copy.
                const TodayRequest chosen = request;
                row->setAction([guard, chosen] {
                    if (guard)
                        core::spawn(guard->openRequest(chosen), "TodayViewModel.openRequest");
                });
                column->addWidget(row);
            }
            auto *footer = new TapSurface(TapSurface::WithoutAction::inert);
            // The empty card above has the same object name. Only one of the two exists at a time,
            // so a lookup finds whatever opens the requests in either state.
            footer->setObjectName(QStringLiteral("today-requests"));
            auto *footerRow = new QHBoxLayout(footer);
            footerRow->setContentsMargins(0, 4, 0, 0);
            footerRow->setSpacing(6);
            const int more = vm.moreRequests();
            // With nothing beyond the preview the footer invites to review; with 2 more it reads
            // "+2 esperando respuesta".
            const QString footerText = more < 1 ? QStringLiteral("Revisar solicitudes")
                                                : QStringLiteral("+") + QString::number(more)
                                                      + QStringLiteral(" esperando respuesta");
            auto *footerLabel = new TextLine(footerText, AppDesktopText::label(), PaletteRole::primary);
            footerLabel->setObjectName(QStringLiteral("today-requests-footer"));
            footerRow->addWidget(footerLabel);
            footerRow->addWidget(new IconGlyph(LucideIcons::arrowRight, 16, ThemeColor(PaletteRole::primary)));
            footerRow->addStretch(1);
            footer->setAction(openAll);
            column->addWidget(footer);
            auto *card = new AppCard({.child = content,
                                      .onTap = openAll,
                                      .backgroundColor = ThemeColor(PaletteRole::primarySoft, 0.45),
                                      .borderColor = ThemeColor(PaletteRole::primary, 0.28)});
            card->setObjectName(QStringLiteral("today-requests-card"));
            _p->requests = card;
        }
        // Position 1 is directly under the column title, so a replaced card returns to the place
        // of the old one, ahead of any chat or notes card.
        _p->attention->insertWidget(1, _p->requests);
    }

    // Unread chats: one card kept for the visit, its texts and rows updated in place.
    const QList<ChatConversation> chats = vm.unreadChatPreview();
    const int unread = vm.unreadChatCount();
    // Both are required: a count without conversations would give a card with a title and no rows.
    const bool showChat = unread > 0 && !chats.isEmpty();
    if (showChat && !_p->chat) {
        ++_rebuilds;
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        QWidget *badge = countBadge(unread);
        // Found by type, as the badge holds a single text line. The pointer is used later to
        // change the number without a new badge.
        _p->chatBadge = badge->findChild<TextLine *>();
        QWidget *header = cardHeader(iconTile(LucideIcons::messageCircle, PaletteRole::ai, PaletteRole::aiSoft),
                                     QString(), QString(), badge);
        // Looked up by name and not by type, because the header also contains the badge's text
        // line. The title was created empty and is filled further down.
        _p->chatTitle = header->findChild<TextLine *>(QStringLiteral("today-card-title"));
        column->addWidget(header);
        // Three rows are made regardless of how many chats there are now, so that later changes
        // only need to fill or hide them.
        for (int i = 0; i < 3; ++i) {
            auto *row = new ChatPreviewRow;
            row->setObjectName(QStringLiteral("today-chat-%1").arg(i));
            _p->chatRows.append(row);
            column->addWidget(row);
        }
        auto *card = new AppCard({.child = content, .onTap = [guard] {
                                      if (guard)
                                          core::spawn(guard->openChat(), "TodayViewModel.openChat");
                                  }});
        card->setObjectName(QStringLiteral("today-chat"));
        _p->chat = card;
        // The requests card has been placed by now, so position 2 is right below it and above the
        // notes card, if there is one.
        _p->attention->insertWidget(2, card);
    }
    // Once made, the card is hidden and not deleted when the last chat is read, and it returns
    // with fresh contents when a new one arrives.
    if (_p->chat) {
        _p->chat->setVisible(showChat);
        if (showChat) {
            _p->chatTitle->setText(unread == 1 ? QStringLiteral("1 mensaje sin leer")
                                               : QString::number(unread) + QStringLiteral(" mensajes sin leer"));
            // Repeats the limit used in countBadge, whose text is only the first value.
            _p->chatBadge->setText(unread >= 100 ? QStringLiteral("99+") : QString::number(unread));
            // Runs over the rows, not the chats. With 2 chats, rows 0 and 1 are filled and row 2
            // is hidden; a fourth chat would have no row and appears only in the count.
            for (qsizetype i = 0; i < _p->chatRows.size(); ++i) {
                ChatPreviewRow *row = _p->chatRows.at(i);
                row->setVisible(i < chats.size());
                if (i >= chats.size())
                    continue;
                // Copied for the tap action, which is kept by the row beyond this call.
                const ChatConversation chosen = chats.at(i);
                row->setConversation(chosen.initials(), firstName(chosen.counterpartName()),
                          chosen.lastMessagePreview().value_or(QString()), chosen.timeLabel(), [guard, chosen] {
                              if (guard)
                                  core::spawn(guard->openConversation(chosen), "TodayViewModel.openConversation");
                          });
            }
        }
    }

    // Notes to review.
    const QList<TodayNoteToReview> notes = vm.notesToReview();
    const QList<TodayNoteToReview> unreadNotes = vm.unreadNotesBeyondDay();
    // Stays empty when there are no notes of either kind, and that emptiness is what later means
    // no card. Otherwise it opens with both counts, as in "2/0" for two notes to review and none
    // unread, and so cannot be empty.
    QString notesKey;
    if (!notes.isEmpty() || !unreadNotes.isEmpty()) {
        notesKey = QString::number(notes.size()) + QLatin1Char('/') + QString::number(unreadNotes.size());
        for (const TodayNoteToReview &note : vm.notePreview())
            notesKey += QLatin1Char('|') + note.sesionId + note.patientName + note.whenLabel;
        // The retry flag is part of the key so that the line for these notes is rebuilt when a
        // retry starts or ends.
        for (const TodayNoteToReview &note : unreadNotes)
            notesKey += QLatin1Char('|') + note.sesionId + (vm.retryingNote(note.sesionId) ? u'r' : u'-');
    }
    // On a first refresh without notes both keys are empty, and nothing is built.
    if (notesKey != _p->notesKey) {
        _p->notesKey = notesKey;
        ++_rebuilds;
        delete _p->notes;
        // Needed because no new card may follow. A pointer left behind would be deleted a second
        // time at the next change.
        _p->notes = nullptr;
        if (!notesKey.isEmpty()) {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            // If only unread notes are left there is no number to give, so the title goes without
            // one; otherwise 1 gives the singular and more give the plural.
            const QString title = notes.isEmpty()      ? QStringLiteral("Notas por revisar")
                                  : notes.size() == 1 ? QStringLiteral("1 nota por revisar")
                                                      : QString::number(notes.size()) + QStringLiteral(" notas por revisar");
            column->addWidget(cardHeader(iconTile(LucideIcons::fileText, PaletteRole::ai, PaletteRole::aiSoft), title,
                                         QStringLiteral("Borradores listos esperando tu aprobación")));
            int index = 0;
            for (const TodayNoteToReview &note : vm.notePreview()) {
                // As with the requests, the action needs a copy that outlives the list being
                // walked.
                const TodayNoteToReview chosen = note;
                QWidget *row = previewRow(TodayViewModel::_initials(note.patientName), note.patientName, QString(),
                                          note.whenLabel, Tone::primary, [guard, chosen] {
                                              if (guard)
                                                  core::spawn(guard->openNote(chosen), "TodayViewModel.openNote");
                                          });
                row->setObjectName(QStringLiteral("today-note-%1").arg(index++));
                column->addWidget(row);
            }
            // Accounts for notes that the preview leaves out: 1 gives "+1 nota más", 3 gives "+3
            // notas más", and 0 adds no line.
            const int more = vm.moreNotes();
            if (more > 0) {
                auto *moreLine = new TextLine(more == 1 ? QStringLiteral("+1 nota más")
                                                        : QStringLiteral("+") + QString::number(more)
                                                              + QStringLiteral(" notas más"),
                                              AppDesktopText::meta(), PaletteRole::textMuted);
                moreLine->setObjectName(QStringLiteral("today-notes-more"));
                column->addWidget(moreLine);
            }
            if (!unreadNotes.isEmpty())
                column->addWidget(todayUnreadNotesLine(guard, unreadNotes, AppDesktopText::meta()));
            auto *card = new AppCard({.child = content});
            card->setObjectName(QStringLiteral("today-notes"));
            _p->notes = card;
            // The last item is the stretch, so this position is just before it. With title,
            // requests, chat and stretch the count is 4 and the card goes to 3; without a chat
            // card it goes to 2, and a chat card created later is inserted ahead of it.
            _p->attention->insertWidget(_p->attention->count() - 1, card);
        }
    }
}

#include "moc_today_desktop_layout.cpp"
