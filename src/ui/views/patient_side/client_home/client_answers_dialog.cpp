/*
 * Builds a titled dialog body out of question and answer pairs and hands it to a
 * DesktopDialogFrame that fills the whole widget. Everything is laid out once in the constructor,
 * so other answers need a new dialog. Size questions are passed on to the frame, whose height
 * depends on the width because the answers wrap.
 */
#include "ui/views/patient_side/client_home/client_answers_dialog.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/text_line.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class Rule final : public QWidget
{
public:
    // The height is fixed at one pixel, and the layout decides the width.
    Rule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint, so a repaint after a palette change uses the new
        // border colour.
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

} // namespace

ClientAnswersDialog::ClientAnswersDialog(const QString &title, const QList<ClientAnswerPair> &pairs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("client-answers-dialog"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (pairs.isEmpty()) {
        auto *none = new TextLine(QStringLiteral("Sin respuestas"), AppDesktopText::body(), PaletteRole::textMuted);
        none->setObjectName(QStringLiteral("client-answers-empty"));
        column->addWidget(none);
    }
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        auto *question = new TextLine(pairs[i].question, AppDesktopText::label(), PaletteRole::textMuted);
        question->setObjectName(QStringLiteral("client-answer-question"));
        column->addWidget(question);
        // Selectable, so the patient can copy what they wrote.
        auto *answer = new QLabel(pairs[i].answer);
        answer->setObjectName(QStringLiteral("client-answer-text"));
        answer->setFont(AppDesktopText::reading().font());
        answer->setWordWrap(true);
        // Answers are free text: without this, QLabel's automatic detection could render something
        // like "<b>" as markup instead of showing it.
        answer->setTextFormat(Qt::PlainText);
        answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette colours = answer->palette();
        colours.setColor(QPalette::WindowText, AppPalette::current().text);
        answer->setPalette(colours);
        column->addWidget(answer);
        // Rules go between pairs and not after the last one: three pairs get two rules.
        if (i + 1 < pairs.size())
            column->addWidget(new Rule);
    }
    _frame = new DesktopDialogFrame(DesktopDialogFrame::Params{
        .title = title, .eyebrow = QStringLiteral("Tus respuestas"), .body = body, .width = 600});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
}

QSize ClientAnswersDialog::sizeHint() const
{
    // The frame is the sole item in a layout without margins, so its size is the dialog's size.
    return _frame->sizeHint();
}

int ClientAnswersDialog::heightForWidth(int width) const
{
    return _frame->heightForWidth(width);
}
