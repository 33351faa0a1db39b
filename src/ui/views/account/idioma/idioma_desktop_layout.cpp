/*
 * Shows the languages as a read-only list on the desktop. The rows come from the static list in
 * IdiomaViewModel, and each entry's selected flag decides its mark, text colour, enabled state and
 * trailing widget. No row has a click handler, so the view-model pointer serves only the way back.
 * It must not be null.
 */
#include "ui/views/account/idioma/idioma_desktop_layout.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/idioma/idioma_view_model.h"
#include "ui/views/account/more/more_parts.h"
#include "ui/widgets/account/account_tag.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The round selection mark: a thick primary ring when selected, a thin border ring otherwise.
class SelectionMark : public QWidget
{
public:
    explicit SelectionMark(bool selected) : _selected(selected) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = _selected ? 6 : 1.5;
        painter.setPen(QPen(_selected ? palette.primary : palette.border, width));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its outline, so the circle is inset by half the pen width to keep
        // the ring within the 20 by 20 widget. Selected: width 6, inset 3, a circle of 14 and a
        // hole of 8. Otherwise: width 1.5, inset 0.75, a circle of 18.5.
        painter.drawEllipse(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
    }

private:
    bool _selected;
};

} // namespace

IdiomaDesktopLayout::IdiomaDesktopLayout(IdiomaViewModel *vm, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("idioma-desktop"));
    // The breadcrumb callback may be called after the view-model is gone; the guard then turns it
    // into a no-op.
    QPointer<IdiomaViewModel> guard(vm);
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Idioma");
    header.subtitle = QStringLiteral("La nota se escribe en español. Otros idiomas llegan más adelante.");
    // Decided once, at construction. Only the first crumb leads anywhere; the second names the
    // current page.
    if (vm->canGoBack())
        header.breadcrumbs = {{QStringLiteral("General"),
                               [guard] {
                                   if (guard)
                                       guard->goBack();
                               }},
                              {QStringLiteral("Idioma"), {}}};
    auto *rows = new QWidget;
    rows->setAccessibleName(QStringLiteral("Idioma"));
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const IdiomaViewModel::Language &language : IdiomaViewModel::languages()) {
        // The column is empty only for the first language, so dividers appear between rows and not
        // above the first.
        if (column->count() > 0)
            column->addWidget(new MoreDivider);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("idioma-") + language.name);
        row->setAccessibleName(language.name);
        // Disabling the row disables its child widgets too, so a language that is not selected is
        // out of reach as a whole.
        row->setEnabled(language.selected);
        // A plain QWidget has no checked state, so it is kept as a dynamic property that can be
        // read from outside.
        row->setProperty("checked", language.selected);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(18, 14, 18, 14);
        line->setSpacing(12);
        line->addWidget(new SelectionMark(language.selected));
        line->addWidget(new TextLine(language.name, AppDesktopText::title(),
                                     language.selected ? PaletteRole::text : PaletteRole::textMuted),
                        1);
        // The trailing widget tells the state in a second way beside the mark: a check for the
        // selected language, a tag for one still to come.
        if (language.selected)
            line->addWidget(new IconGlyph(LucideIcons::check, 18, PaletteRole::primary));
        else
            line->addWidget(new AccountTag({.label = QStringLiteral("Próximamente"), .outlined = true}));
        column->addWidget(row);
    }
    auto *card = new AppCard({.child = rows, .padding = QMargins(0, 4, 0, 4)});
    card->setMaximumWidth(720);
    card->setObjectName(QStringLiteral("idioma-card"));
    // Holds the card to the left on wide pages. The card has the only stretch factor and grows
    // first; once it reaches its maximum of 720, the trailing spacer takes the rest, for example
    // 280 of a width of 1000.
    auto *wrap = new QWidget;
    auto *wrapRow = new QHBoxLayout(wrap);
    wrapRow->setContentsMargins(0, 0, 0, 0);
    wrapRow->addWidget(card, 1);
    wrapRow->addStretch(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage({.header = new DesktopPageHeader(header), .children = {wrap}}));
}

#include "moc_idioma_desktop_layout.cpp"
