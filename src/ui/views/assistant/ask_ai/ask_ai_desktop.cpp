/*
 * Lays out the wide page as two panels, history on the left and the conversation on the right,
 * built once and then filled from the view model by refresh(). The history list is the same drawer
 * widget the compact page slides in, here embedded for good, with a scope toggle inserted into its
 * layout. Controls only call the view model, and their effect appears when refresh() reads the new
 * state back. Chats are requested on the first show, and the history column's width is worked out
 * again on each resize.
 */
#include "ui/views/assistant/ask_ai/ask_ai_desktop.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/button_look.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/assistant/ask_ai/ask_ai_composer.h"
#include "ui/views/assistant/ask_ai/ask_ai_cover.h"
#include "ui/views/assistant/ask_ai/ask_ai_message_list.h"
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/views/assistant/ask_ai/chat_history_drawer.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The conversation header's avatar: the patient's initials in the primary
// colour on a primary-soft circle, a person icon without initials. Hidden
// from assistive technology: the title beside it names the patient.
class AskAiHeaderAvatar : public QWidget, public PaintedText
{
public:
    explicit AskAiHeaderAvatar(QWidget *parent) : QWidget(parent) { setFixedSize(40, 40); }

    // The initials are painted by hand and not held by a label, so this is how their text can be
    // read from outside. It is empty while the icon is drawn.
    QString paintedText() const override { return _initials; }
    bool decorative() const override { return true; }

    void setInitials(const QString &initials)
    {
        // The flag tells "never set" from "set to empty": the first call goes through even with
        // empty initials, and later equal ones cost no repaint.
        if (initials == _initials && _set)
            return;
        _initials = initials;
        _set = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the circle gets no outline. Text is drawn with the pen, so one is set
        // again before the initials or the icon.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(PaletteRole::primarySoft));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(palette.color(PaletteRole::primary));
        if (_initials.isEmpty()) {
            painter.setFont(QFont(AppFonts::iconFamily(), 16));
            painter.drawText(rect(), Qt::AlignCenter, QString(QChar(LucideIcons::user)));
        } else {
            painter.setFont(AppTextStyles::label().font());
            painter.drawText(rect(), Qt::AlignCenter, _initials);
        }
    }

private:
    QString _initials;
    bool _set = false;
};

namespace {

// Keeps the alpha channel in the text, as #AARRGGBB, which style sheets understand.
QString css(PaletteRole role)
{
    return AppPalette::current().color(role).name(QColor::HexArgb);
}

// The style rule names this one frame, so its border and corners do not pass to frames nested
// inside. The rule holds the name as text: renaming the frame later would leave it unstyled.
QFrame *panel(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:16px;}")
                             .arg(name, css(PaletteRole::surface), css(PaletteRole::border)));
    return frame;
}

} // namespace

// About a quarter of the space, within limits: 800 gives 208 and is raised to 220, 1000 gives 260,
// and 1300 gives 338 and is cut to 300.
int AskAiDesktop::historyWidthFor(int availableWidth)
{
    return std::clamp(int(0.26 * availableWidth), 220, 300);
}

AskAiDesktop::AskAiDesktop(AskAiViewModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("ask-ai-desktop"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(32, 24, 32, 24);
    page->setSpacing(0);

    _backLink = new BackLink(QStringLiteral("Volver"), [this] { _model->verFicha(); }, this);
    _backLink->setObjectName(QStringLiteral("ask-ai-back"));
    page->addWidget(_backLink, 0, Qt::AlignLeft);
    auto *heading = new TextLine(QStringLiteral("Preguntar a Halvora"), AppTextStyles::display(26, 32, -0.52), PaletteRole::text, this);
    heading->setObjectName(QStringLiteral("ask-ai-heading"));
    heading->setAccessibleName(QStringLiteral("Preguntar a Halvora"));
    page->addWidget(heading);
    page->addSpacing(18);

    auto *panels = new QHBoxLayout;
    panels->setSpacing(20);
    _history = panel(QStringLiteral("ask-ai-history-panel"), this);
    auto *historyColumn = new QVBoxLayout(_history);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(0);
    // Created under the panel but placed further down, into the list's own layout, once that list
    // exists.
    auto *scopeTrack = new QFrame(_history);
    scopeTrack->setObjectName(QStringLiteral("ask-ai-scope"));
    auto *scopeRow = new QHBoxLayout(scopeTrack);
    // A segmented control: the chosen half's pill an even 3 inside the
    // track, the two halves sharing its width, "Todos los pacientes" keeping
    // its words whole in the narrowest history column (220 at 1000 px).
    scopeRow->setContentsMargins(3, 3, 3, 3);
    scopeRow->setSpacing(2);
    // Index 0 is the current patient and index 1 all patients; refresh() relies on the same
    // numbering.
    for (int i = 0; i < 2; ++i) {
        _scope[i] = new QPushButton(scopeTrack);
        _scope[i]->setObjectName(QStringLiteral("ask-ai-scope-%1").arg(i));
        // The halves are in no exclusive group, so a click toggles just the one clicked. refresh()
        // sets both from the model, which decides what is chosen.
        _scope[i]->setCheckable(true);
        ButtonLook::apply(_scope[i], ButtonLook::quiet);
        _scope[i]->setFont(AppTextStyles::sans(600, 12, 16).font());
        connect(_scope[i], &QPushButton::clicked, this, [this, i] { _model->setHistoryAllPatients(i == 1); });
        scopeRow->addWidget(_scope[i], 1);
    }
    // Starts with empty parameters; the refresh() at the end of the constructor supplies the real
    // ones.
    _historyList = new ai::ChatHistoryDrawer({}, _history);
    _historyList->setObjectName(QStringLiteral("ask-ai-history"));
    // Leaves the background to the panel behind, so its rounded corners are not painted over.
    _historyList->setAutoFillBackground(false);
    historyColumn->addWidget(_historyList, 1);
    // The scope toggle sits under the search field.
    if (auto *column = qobject_cast<QVBoxLayout *>(_historyList->layout()))
        column->insertWidget(2, scopeTrack);
    panels->addWidget(_history);

    auto *conversation = panel(QStringLiteral("ask-ai-conversation"), this);
    auto *convColumn = new QVBoxLayout(conversation);
    convColumn->setContentsMargins(0, 0, 0, 0);
    convColumn->setSpacing(0);
    auto *header = new QWidget(conversation);
    header->setObjectName(QStringLiteral("ask-ai-conversation-header"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(12);
    _avatar = new AskAiHeaderAvatar(header);
    _avatar->setObjectName(QStringLiteral("ask-ai-avatar"));
    headerRow->addWidget(_avatar);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Both header texts start empty and are held to one line, so a long title cannot make the
    // header taller.
    _title = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text, header);
    _title->setObjectName(QStringLiteral("ask-ai-title"));
    _title->setMaxLines(1);
    _subtitle = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, header);
    _subtitle->setObjectName(QStringLiteral("ask-ai-subtitle"));
    _subtitle->setMaxLines(1);
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    headerRow->addLayout(titles, 1);
    _verFicha = new QPushButton(QStringLiteral("Ver ficha"), header);
    _verFicha->setObjectName(QStringLiteral("ask-ai-ver-ficha"));
    ButtonLook::apply(_verFicha, ButtonLook::text);
    connect(_verFicha, &QPushButton::clicked, this, [this] { _model->verFicha(); });
    headerRow->addWidget(_verFicha);
    convColumn->addWidget(header);
    _notice = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, conversation);
    _notice->setObjectName(QStringLiteral("ask-ai-notice"));
    auto *noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(16, 6, 16, 0);
    noticeRow->addWidget(_notice);
    convColumn->addLayout(noticeRow);
    _messages = new AskAiMessageList(model, true);
    _skeleton = new AppSkeleton({false, _messages}, conversation);
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(12, 8, 12, 0);
    inset->addWidget(_skeleton);
    // The stretch gives the messages all the height that the header, the notice and the composer
    // leave.
    convColumn->addLayout(inset, 1);
    _composer = new AskAiComposer(model, true, conversation);
    convColumn->addWidget(_composer);
    panels->addWidget(conversation, 1);
    page->addLayout(panels, 1);

    // The conversation is the page, the history its side panel; answers come
    // after the composer was built: Tab reads the conversation from the top.
    core::FocusKeeper::keepOrder(this, [this, header] {
        return QList<QWidget *>{_backLink, header, _skeleton, _composer, _history};
    });

    _cover = new AskAiCover(this);
    // Comes last because refresh() dereferences the widgets made above, including the cover.
    refresh();
}

// Reads everything anew from the model and overwrites it, so it can be called after any change
// without knowing which one. Where no first name is known, neutral labels take its place.
void AskAiDesktop::refresh()
{
    const QString first = _model->patientFirstName();
    _backLink->setLabel(first.isEmpty() ? QStringLiteral("Volver") : QStringLiteral("Ficha de ") + first);
    const QString labels[2] = {first.isEmpty() ? QStringLiteral("Este paciente") : first, QStringLiteral("Todos los pacientes")};
    const int selected = _model->historyAllPatients() ? 1 : 0;
    // The row is not kept as a member, so it is reached through the track that holds the buttons.
    auto *scopeRow = qobject_cast<QHBoxLayout *>(_scope[0]->parentWidget()->layout());
    for (int i = 0; i < 2; ++i) {
        _scope[i]->setText(labels[i]);
        _scope[i]->setChecked(i == selected);
        // The choice is otherwise shown by colour, so it is also given in words for assistive
        // technology.
        _scope[i]->setAccessibleDescription(i == selected ? QStringLiteral("seleccionado") : QString());
        // Only the chosen half is filled; the other is transparent and lets the track show
        // through, which makes the fill look like a sliding pill.
        _scope[i]->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:6px 4px;}")
                                     .arg(i == selected ? css(PaletteRole::surface) : QStringLiteral("transparent"),
                                          css(i == selected ? PaletteRole::text : PaletteRole::textMuted)));
        if (scopeRow)
            scopeRow->setStretch(i, int(labels[i].size()) + 6);
    }
    _scope[0]->parentWidget()->setStyleSheet(
        QStringLiteral("QFrame#ask-ai-scope{background:%1;border-radius:10px;}").arg(css(PaletteRole::surfaceMuted)));

    // Unlike on the compact page, no close action is set, since this list stays in place.
    ai::ChatHistoryDrawer::Params p;
    p.patientName = _model->patientName().value_or(QString());
    p.loading = _model->busy(AskAiViewModel::chatsKey());
    p.failed = _model->chatsFailed();
    // Spaces alone do not count as a search.
    p.searching = !_model->historyQuery().trimmed().isEmpty();
    p.activeId = _model->conversacionId();
    p.groups = _model->chatGroups();
    p.showPatient = _model->historyAllPatients();
    p.selectedBar = false;
    p.onQuery = [this](const QString &text) { _model->setHistoryQuery(text); };
    p.onNew = [this] { _model->nuevoChat(); };
    p.onOpen = [this](const models::ConversacionResumenDto &chat) {
        core::spawn(_model->abrirChat(chat), "AskAiDesktop.abrirChat");
    };
    _historyList->setParams(p);

    const QString initials = _model->patientInitials();
    _avatar->setInitials(initials);
    _title->setText(_model->title());
    _subtitle->setText(_model->subtitle());
    // Hidden when empty, so it takes no row under the title.
    _subtitle->setVisible(!_model->subtitle().isEmpty());
    // Without a patient id there is no record to open, so the button is not offered.
    _verFicha->setVisible(_model->pacienteId().has_value());
    // One line serves two messages, and a load error displaces the indexing notice. The colour
    // below follows the same test, so an indexing notice is never drawn as an error.
    const std::optional<QString> notice = _model->loadError() ? _model->loadError() : _model->indexingNotice();
    _notice->setText(notice.value_or(QString()));
    _notice->setColor(_model->loadError() ? PaletteRole::danger : PaletteRole::textMuted);
    _notice->setVisible(notice.has_value());
    // Once there are messages, further loading leaves them on screen instead of the placeholder.
    _skeleton->setLoading(_model->isBusy() && _model->messages().isEmpty());
    _messages->refresh();
    _composer->refresh();
    _cover->setOn(_model->busy(AskAiViewModel::quoteKey()));
}

void AskAiDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Takes off the page's left and right margins of 32 each. A page 1000 wide leaves 936, which
    // gives a history column of 243.
    const int available = width() - 64;
    _history->setFixedWidth(historyWidthFor(available));
}

// Show events also come when the page returns after being hidden, so the flag limits the automatic
// load to the first one.
void AskAiDesktop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_chatsRequested)
        return;
    // Set before the timer is started, so another show event arriving before it fires does not
    // queue a second load.
    _chatsRequested = true;
    // Starts the load from the event loop, after the show has been handled. With the page as
    // context, the call is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] { core::spawn(_model->loadChats(), "AskAiDesktop.loadChats"); });
}
