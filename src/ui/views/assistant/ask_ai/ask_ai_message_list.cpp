/*
 * Draws a conversation as a scrolling column of bubbles and keeps it in step with the view model's
 * messages. refresh() compares those messages with _shown, the copy last drawn: a streamed piece
 * of text goes to a rich text widget already built, while a change in a row's make-up has
 * rebuild() drop the rows and create them again through question() and answer(). When the count or
 * the last text's length has changed, followTail() is queued for the next turn of the event loop,
 * because the scroll range is not final until the new rows are laid out. Clicks inside the bubbles
 * go back to the view model.
 */
#include "ui/views/assistant/ask_ai/ask_ai_message_list.h"

#include "core/async.h"
#include "core/motion.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/views/assistant/ask_ai/chat_rich_text.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_menu.h"
#include "ui/widgets/common/source_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A question's text: as wide as its longest line, up to what its bubble
// allows. A word-wrapped QLabel picks a narrow width of its own instead and
// wraps a short question on a wide page after a few words.
class QuestionText final : public QLabel
{
public:
    // The plain text is kept beside the label's markup because sizeHint() has to measure what is
    // read, not the tags and entities.
    QuestionText(const QString &plain, QWidget *parent) : QLabel(parent), _plain(plain)
    {
        // Escaping comes before the line breaks are turned into tags, otherwise the tags would be
        // escaped too: "a<b" stays readable as typed, while a newline still breaks the line.
        setText(plain.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        setTextFormat(Qt::RichText);
        setWordWrap(true);
    }

    // Measures the widest line, limits it to what the bubble leaves for text, and lets the label's
    // own word wrap give the height for that width.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        double natural = 0;
        for (const QString &line : _plain.split(QLatin1Char('\n')))
            natural = std::max(natural, metrics.horizontalAdvance(line));
        // Rounded up with two pixels to spare, so that a fraction of a pixel does not wrap the
        // last word: 120.3 becomes 123.
        int width = int(std::ceil(natural)) + 2;
        if (const QWidget *bubble = parentWidget()) {
            // Both the bubble's own margins and its layout's are taken off. With a maximum of 280
            // and layout margins of 14 on each side, at most 252 is left for the text.
            const QMargins margins = bubble->contentsMargins() + (bubble->layout() ? bubble->layout()->contentsMargins() : QMargins());
            width = std::min(width, bubble->maximumWidth() - margins.left() - margins.right());
        }
        // Keeps the width positive when the margins use up the whole bubble, so heightForWidth()
        // is asked about a real width.
        width = std::max(width, 1);
        return QSize(width, heightForWidth(width));
    }

private:
    QString _plain;
};

// A bubble with a copy entry in its context menu.
class Bubble : public QFrame
{
public:
    Bubble(std::function<void()> onCopy, QWidget *parent = nullptr) : QFrame(parent), _onCopy(std::move(onCopy)) {}

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // answer() passes an empty function while there is no text to copy, and then no menu
        // opens.
        if (!_onCopy)
            return;
        // popup() returns at once, so the menu lives on the heap and deletes itself on closing. As
        // a child of the bubble it also goes when the bubble does, so its action cannot call
        // _onCopy on a deleted bubble.
        auto *menu = new AppMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("ask-ai-bubble-menu"));
        menu->addAction(AppIcon(LucideIcons::copy), QStringLiteral("Copiar"), [this] { _onCopy(); });
        menu->popup(event->globalPos());
    }

private:
    std::function<void()> _onCopy;
};

// Frees an item already taken out of its layout, with everything nested in it. Widgets go through
// deleteLater() so that one whose own signal started the rebuild survives until control is back in
// the event loop.
void deleteItem(QLayoutItem *item)
{
    if (item->widget())
        item->widget()->deleteLater();
    // A layout does not own the widgets it arranges: deleting the row alone would leave its
    // bubbles behind as children of the body.
    if (QLayout *inner = item->layout())
        while (QLayoutItem *child = inner->takeAt(0))
            deleteItem(child);
    delete item;
}

// The colour, alpha included, is written into the style sheet as text, so a bubble keeps the
// colours of the moment it was built.
QString css(PaletteRole role)
{
    return AppPalette::current().color(role).name(QColor::HexArgb);
}

} // namespace

AskAiMessageList::AskAiMessageList(AskAiViewModel *model, bool desktop, QWidget *parent)
    : AppScrollArea(parent), _model(model), _desktop(desktop)
{
    setObjectName(QStringLiteral("ask-ai-messages"));
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("ask-ai-messages-body"));
    _column = new QVBoxLayout(_body);
    _column->setContentsMargins(desktop ? 20 : 16, desktop ? 20 : 12, desktop ? 20 : 16, desktop ? 20 : 12);
    _column->setSpacing(desktop ? 18 : 14);
    setContent(_body);
    // The animation must exist before a queued followTail() runs, and the column before refresh()
    // fills it, so refresh() ends the constructor.
    _tail = new QPropertyAnimation(verticalScrollBar(), "value", this);
    _tail->setEasingCurve(QEasingCurve::OutCubic);
    refresh();
}

int AskAiMessageList::contentWidth() const
{
    // The 40 and 32 are the left and right column margins set in the constructor, 20 + 20 and 16 +
    // 16, and have to change with them. A desktop viewport of 1040 gives 1000; a very narrow one
    // still gives 200.
    return std::max(200, viewport()->width() - (_desktop ? 40 : 32));
}

void AskAiMessageList::resizeEvent(QResizeEvent *event)
{
    AppScrollArea::resizeEvent(event);
    // Bubbles keep their share of the width.
    for (QWidget *bubble : _body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // A widget without the property reads as 0 and is skipped. That covers the compact
        // bubbles, whose maximum is set once when they are built.
        const double share = bubble->property("widthShare").toDouble();
        if (share > 0) {
            // Set before the text is told to update, since QuestionText::sizeHint() reads this
            // maximum. A content width of 1000 gives a question 700 and an answer 820.
            bubble->setMaximumWidth(std::max(120, int(share * contentWidth())));
            // A question is as wide as its text up to that share.
            for (QLabel *text : bubble->findChildren<QLabel *>(QStringLiteral("ask-ai-question-text")))
                text->updateGeometry();
        }
    }
}

void AskAiMessageList::refresh()
{
    const QList<ai::ChatMessage> messages = _model->messages();
    // A streamed chunk: only the last answer's text changed.
    bool inPlace = !messages.isEmpty() && messages.size() == _shown.size() && _lastText;
    if (inPlace) {
        // An earlier message that differs in any way rules out the in-place path, which touches no
        // other row.
        for (qsizetype i = 0; i + 1 < messages.size(); ++i)
            if (!(messages.at(i) == _shown.at(i)))
                inPlace = false;
        // These fields decide which widgets a row has: its side, the retry button, the chips, and
        // status line or rich text. Going from no text to "Ho" swaps the status line for rich text
        // and needs a rebuild; going from "Ho" to "Hola" does not.
        const ai::ChatMessage &now = messages.last();
        const ai::ChatMessage &before = _shown.last();
        if (now.isAnswer != before.isAnswer || now.failed != before.failed || now.sources != before.sources
            || now.text.isEmpty() != before.text.isEmpty() || (now.text.isEmpty() && now.status != before.status))
            inPlace = false;
    }
    if (inPlace) {
        _lastText->setAnswer(messages.last().text);
        _shown = messages;
    } else if (!(messages == _shown) || _column->count() == 0) {
        // An empty column also leads here, because on the first refresh an empty conversation
        // equals the empty _shown and the hint would otherwise not be built.
        rebuild(messages);
    }
    const qsizetype count = messages.size();
    const qsizetype length = messages.isEmpty() ? 0 : messages.last().text.size();
    // A refresh that changes neither number, such as one for a new status, leaves the scroll
    // position to the reader.
    if (count != _seenCount || length != _seenLength) {
        _seenCount = count;
        _seenLength = length;
        ++_tailFollows;
        QTimer::singleShot(0, this, [this] { followTail(); });
    }
}

void AskAiMessageList::followTail()
{
    // After the frame the new rows are laid out: slide to the end in 200 ms
    // (at once without animations). A chunk arriving mid-slide retargets it.
    QScrollBar *bar = verticalScrollBar();
    const int duration = core::Motion::duration(200);
    if (duration <= 0) {
        // A slide still running would overwrite the value set next.
        _tail->stop();
        bar->setValue(bar->maximum());
        return;
    }
    if (bar->value() == bar->maximum())
        return;
    // Restarted from where the bar stands: a slide towards 800 caught at 600 goes on from 600 to
    // the new end, say 900, without a jump.
    _tail->stop();
    _tail->setDuration(duration);
    _tail->setStartValue(bar->value());
    _tail->setEndValue(bar->maximum());
    _tail->start();
}

void AskAiMessageList::rebuild(const QList<ai::ChatMessage> &messages)
{
    _shown = messages;
    // Cleared by hand because the old widget lives until its deferred deletion, and until then the
    // QPointer would still point to it.
    _lastText = nullptr;
    _builtWidth = contentWidth();
    // takeAt() hands over ownership of the item, hence deleteItem().
    while (QLayoutItem *item = _column->takeAt(0)) {
        deleteItem(item);
    }
    if (messages.isEmpty()) {
        _column->addStretch(1);
        auto *empty = new TextLine(QStringLiteral("Preguntá sobre las notas y las transcripciones."),
                                   AppTextStyles::bodyMd(), PaletteRole::textMuted, _body);
        empty->setObjectName(QStringLiteral("ask-ai-empty"));
        _column->addWidget(empty, 0, Qt::AlignHCenter);
        _column->addStretch(1);
        return;
    }
    bool firstAnswer = true;
    for (const ai::ChatMessage &m : messages) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        if (m.isAnswer) {
            // An answer takes the row's free width up to its maximum. A question has the stretch
            // before it instead, so it keeps the width of its text and sits at the right.
            row->addWidget(answer(m, firstAnswer), 1);
            row->addStretch(0);
            firstAnswer = false;
        } else {
            row->addStretch(1);
            row->addWidget(question(m));
        }
        _column->addLayout(row);
    }
    // Takes up the spare height, so a short conversation stays at the top with its rows close
    // together.
    _column->addStretch(1);
}

QWidget *AskAiMessageList::question(const ai::ChatMessage &message)
{
    const QString text = message.text;
    auto *bubble = new Bubble([this, text] { _model->copyMessage(text); }, _body);
    bubble->setObjectName(QStringLiteral("ask-ai-question"));
    const PaletteRole bg = _desktop ? PaletteRole::text : PaletteRole::ai;
    const PaletteRole fg = _desktop ? PaletteRole::surface : PaletteRole::onAi;
    // The selector names the bubble, so the background and the corners do not spread to the label
    // inside.
    bubble->setStyleSheet(QStringLiteral("#ask-ai-question{background:%1;border-radius:16px;border-bottom-right-radius:4px;}")
                              .arg(css(bg)));
    auto *layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(14, 10, 14, 10);
    auto *label = new QuestionText(text, bubble);
    label->setObjectName(QStringLiteral("ask-ai-question-text"));
    label->setFont(AppTextStyles::sans(_desktop ? 500 : 600, 15, 22).font());
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(css(fg)));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    if (_desktop)
        bubble->setProperty("widthShare", 0.7);
    // On compact, a content width of 328 gives the full 280, and one of 258 gives 258.
    bubble->setMaximumWidth(_desktop ? int(0.7 * contentWidth()) : std::min(280, contentWidth()));
    return bubble;
}

QWidget *AskAiMessageList::answer(const ai::ChatMessage &message, bool first)
{
    const QString text = message.text;
    auto *bubble = new Bubble(text.trimmed().isEmpty() ? std::function<void()>() : [this, text] { _model->copyMessage(text); },
                              _body);
    bubble->setObjectName(first ? QStringLiteral("ask-ai-answer") : QStringLiteral("ask-ai-answer-more"));
    bubble->setAccessibleName(QStringLiteral("Respuesta de Halvora"));
    // The selector is made from the object name, which therefore has to be set first.
    bubble->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:16px;%4}")
                              .arg(bubble->objectName(), css(_desktop ? PaletteRole::surface : PaletteRole::aiSoft),
                                   css(PaletteRole::border),
                                   _desktop ? QStringLiteral("border-top-left-radius:4px;")
                                            : QStringLiteral("border-bottom-left-radius:4px;")));
    auto *layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    auto *label = new TextLine(QStringLiteral("HALVORA"), AppTextStyles::caption(), PaletteRole::ai, bubble);
    layout->addWidget(label);
    // The status line stands in until the first text arrives. In other cases rich text is built,
    // even for an empty message.
    if (message.generating && message.text.isEmpty() && message.status) {
        auto *status = new TextLine(*message.status, AppTextStyles::meta(), PaletteRole::textMuted, bubble);
        status->setObjectName(QStringLiteral("ask-ai-status"));
        layout->addWidget(status);
    } else {
        auto *rich = new ai::ChatRichText(
            message.text,
            [this](const QString &sesionId, const QList<qint64> &orders) {
                core::spawn(_model->openQuote(sesionId, orders), "AskAiMessageList.openQuote");
            },
            AppTextStyles::sans(500, 15, 23), bubble);
        rich->setObjectName(QStringLiteral("ask-ai-rich-text"));
        layout->addWidget(rich);
        _lastText = rich;
    }
    // Without its question an answer cannot be asked again: the view model's retry() would return
    // at once.
    if (message.failed && message.question) {
        AppButton::Params retry;
        retry.label = QStringLiteral("Reintentar");
        retry.icon = AppIcon(LucideIcons::rotateCcw);
        retry.variant = _desktop ? AppButtonVariant::secondary : AppButtonVariant::text;
        retry.size = AppButtonSize::small;
        // Copied, because the closure outlives the reference passed in.
        const ai::ChatMessage m = message;
        retry.onPressed = [this, m] { core::spawn(_model->retry(m), "AskAiMessageList.retry"); };
        auto *button = new AppButton(retry, bubble);
        button->setObjectName(QStringLiteral("ask-ai-retry"));
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    if (!message.sources.isEmpty()) {
        if (!_desktop)
            layout->addWidget(new TextLine(QStringLiteral("Sesiones analizadas en relación a tu pregunta"),
                                           AppTextStyles::caption(), PaletteRole::textMuted, bubble));
        WrapRow::Params row;
        row.spacing = 6;
        row.runSpacing = 6;
        // The label alone does not identify a session. openSource() looks it up in the message's
        // own table, so each chip carries a copy of its message.
        for (const QString &source : message.sources) {
            const ai::ChatMessage m = message;
            auto *chip = new SourceChip({source, [this, source, m] { _model->openSource(source, m); }});
            chip->setObjectName(QStringLiteral("ask-ai-source"));
            row.items.append(chip);
        }
        auto *chips = new WrapRow(row, bubble);
        layout->addWidget(chips);
    }
    if (_desktop)
        bubble->setProperty("widthShare", 0.82);
    bubble->setMaximumWidth(_desktop ? int(0.82 * contentWidth()) : std::min(320, contentWidth()));
    return bubble;
}
