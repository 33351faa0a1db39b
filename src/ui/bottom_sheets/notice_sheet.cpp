#include "ui/bottom_sheets/notice_sheet.h"

#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/button_look.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kHorizontalPadding = 20;
constexpr int kVerticalPadding = 15;
constexpr int kTitleGap = 5;
constexpr int kButtonGap = 50;
constexpr int kPreferredWidth = 480;

int labelHeight(const QLabel *label, int width)
{
    const int height = label->heightForWidth(width);
    return height < 0 ? label->sizeHint().height() : height;
}

QFont textFont(int pixelSize, QFont::Weight weight)
{
    QFont font(AppFonts::textFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

NoticeSheet::NoticeSheet(const core::SheetRequest &request, core::SheetCompleter completer, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("notice-sheet"));
    setAttribute(Qt::WA_StyledBackground);
    // The theme's surface and text colours, so the sheet follows dark mode;
    // `palette(...)` is read again whenever the theme changes.
    setStyleSheet(QStringLiteral(
        "#notice-sheet { background: palette(base); border-top-left-radius: 10px; border-top-right-radius: 10px; }"
        "#notice-sheet-description { background: transparent; }"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // The content sits in a body that fills the sheet, so the sheet's own
    // height (capped to the window) is what the overlay asks for.
    _body = new QWidget(this);
    auto *layout = new QVBoxLayout(_body);
    layout->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    layout->setSpacing(0);

    _title = new QLabel(request.title, _body);
    _title->setObjectName(QStringLiteral("notice-sheet-title"));
    // Titles and descriptions carry form names and a person's answers: shown
    // as typed, never read as markup (a tag would also fold their line breaks).
    _title->setTextFormat(Qt::PlainText);
    _title->setForegroundRole(QPalette::Text);
    _title->setFont(textFont(25, QFont::Black));
    _title->setWordWrap(true);
    layout->addWidget(_title);
    layout->addSpacing(kTitleGap);

    _description = new QLabel(request.description);
    _description->setObjectName(QStringLiteral("notice-sheet-description"));
    _description->setTextFormat(Qt::PlainText);
    _description->setForegroundRole(QPalette::PlaceholderText);
    _description->setFont(textFont(14, QFont::Normal));
    _description->setWordWrap(true);
    _description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *scroll = new AppScrollArea(_body);
    _scroll = scroll;
    _scroll->setObjectName(QStringLiteral("notice-sheet-scroll"));
    scroll->setContent(_description);
    layout->addWidget(_scroll, 1);

    layout->addSpacing(kButtonGap);
    auto *close = new QPushButton(QStringLiteral("Cerrar"), _body);
    close->setObjectName(QStringLiteral("notice-sheet-close"));
    ButtonLook::apply(close, ButtonLook::text);
    connect(close, &QPushButton::clicked, this, [completer] { completer(core::SheetResponse{true, {}}); });
    layout->addWidget(close);
    _close = close;
}

int NoticeSheet::heightForWidth(int width) const
{
    const int inner = std::max(0, width - 2 * kHorizontalPadding);
    const int natural = 2 * kVerticalPadding + labelHeight(_title, inner) + kTitleGap
        + labelHeight(_description, inner) + kButtonGap + _close->sizeHint().height();
    // Inside a window the sheet stops at 70 % of its height; the description
    // scrolls within what is left.
    const QWidget *top = window();
    if (top == this)
        return natural;
    return std::min(natural, int(top->height() * kMaxWindowShare));
}

void NoticeSheet::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    _body->setGeometry(rect());
}

QSize NoticeSheet::sizeHint() const
{
    return QSize(kPreferredWidth, heightForWidth(kPreferredWidth));
}

#include "moc_notice_sheet.cpp"
