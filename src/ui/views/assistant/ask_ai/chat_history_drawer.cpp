/*
 * Shows the saved chats in a column, with a button for a new chat, a search field and a scrolling
 * list. The constructor builds the fixed parts once and then fills the list; each later setParams
 * swaps the whole parameter set and rebuilds only the list. Texts chosen in the constructor, such
 * as the button label, therefore keep their first form, while the click and search handlers read
 * the current parameters when they run. Nothing is searched or loaded here: user actions leave
 * through the callbacks, and results come back as new parameters.
 */
#include "ui/views/assistant/ask_ai/chat_history_drawer.h"

#include "core/app_time.h"
#include "time/date_labels.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/button_look.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace ai {

namespace {

// A history entry: a rounded row, on the primary-soft colour when it is the
// conversation on screen, with an accent bar on its left where one is asked.
// The bar lies over the row's left padding, so every row's text starts at the
// same x, marked or not.
class HistoryRow : public TapSurface
{
public:
    // Must stay below the 12-pixel left margin that rebuildList gives each row, or the bar would
    // run under the text.
    static constexpr int kBarWidth = 3;

    // The bar needs both flags, so asking for bars marks the selected row alone. The row starts
    // inert and responds to taps only once rebuildList has called setAction.
    HistoryRow(bool selected, bool bar, QWidget *parent)
        : TapSurface(WithoutAction::inert, parent), _selected(selected), _bar(selected && bar)
    {
        // On screen the selection is shown by colour alone, so it is also exposed to assistive
        // technology.
        setAccessibleChecked(selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        if (_selected)
            painter.fillPath(shape, AppPalette::current().color(PaletteRole::primarySoft));
        if (_bar) {
            // The bar is a plain rectangle, so it is clipped to the row's rounded corners. The
            // restore drops that clip before the state layer and focus ring are painted.
            painter.save();
            painter.setClipPath(shape);
            painter.fillRect(QRectF(0, 0, kBarWidth, height()), AppPalette::current().color(PaletteRole::primary));
            painter.restore();
        }
        paintStateLayer(painter, shape, AppPalette::current().color(PaletteRole::text));
        paintFocusRing(painter, shape);
    }

private:
    bool _selected;
    bool _bar;
};

} // namespace

// Existing groups win over the loading flag, so a reload keeps the current rows in place. With no
// groups, loading gives one made-up entry for the skeleton to take its shape from, and not loading
// gives an empty list, which rebuildList turns into a message.
QList<ChatHistoryGroup> chatHistoryOrSkeleton(const QList<ChatHistoryGroup> &groups, bool loading)
{
    if (!groups.isEmpty() || !loading)
        return groups;
    models::ConversacionResumenDto::Fields bone;
    bone.id = QStringLiteral("bone");
    bone.pacienteNombre = QStringLiteral("Paciente");
    bone.titulo = QStringLiteral("Título del chat");
    bone.preguntas = 2;
    bone.ultimaActividadEn = QDateTime::fromMSecsSinceEpoch(core::appClock().nowUtcMs(), Qt::UTC);
    return {{QStringLiteral("HOY"), {models::ConversacionResumenDto(bone)}}};
}

QString chatHistoryEmptyLabel(bool searching)
{
    return searching ? QStringLiteral("Sin resultados") : QStringLiteral("Sin chats todavía");
}

// Only 1 takes the singular; 0 gives "0 preguntas".
QString preguntasLabel(int preguntas)
{
    return preguntas == 1 ? QStringLiteral("1 pregunta") : QString::number(preguntas) + QStringLiteral(" preguntas");
}

// Trimming serves only the test: a title of blanks becomes "Chat", while any other title is
// returned with its outer blanks intact.
QString chatTitle(const models::ConversacionResumenDto &chat)
{
    return chat.titulo().trimmed().isEmpty() ? QStringLiteral("Chat") : chat.titulo();
}

// The argument has been moved from by the time the body runs, so everything below must read
// _params. Whether onClose is set decides between two forms: with it, a header with a close button
// and the longer texts; without it, neither.
ChatHistoryDrawer::ChatHistoryDrawer(Params params, QWidget *parent) : QFrame(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("ask-ai-history"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    if (_params.onClose) {
        auto *header = new QHBoxLayout;
        header->addWidget(new TextLine(QStringLiteral("Chats"), AppTextStyles::title(), PaletteRole::text, this), 1);
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("ask-ai-history-close"));
        close->setToolTip(QStringLiteral("Cerrar"));
        close->setFont(QFont(AppFonts::iconFamily(), 16));
        close->setText(QString(QChar(LucideIcons::x)));
        close->setAccessibleName(QStringLiteral("Cerrar"));
        ButtonLook::apply(close, ButtonLook::icon);
        // Tested again at click time, because setParams may have removed the callback since the
        // button was made.
        connect(close, &QToolButton::clicked, this, [this] {
            if (_params.onClose)
                _params.onClose();
        });
        header->addWidget(close);
        column->addLayout(header);
    }
    // Trimmed before the split below: with a leading blank, the first section would be empty and
    // the label would lose the name.
    const QString name = _params.patientName.trimmed();
    AppButton::Params newChat;
    // For "Ana María López" the closable form says "Nuevo chat sobre Ana María López" and the
    // other one "Nuevo chat sobre Ana".
    newChat.label = _params.onClose ? QStringLiteral("Nuevo chat sobre ") + (name.isEmpty() ? QStringLiteral("este paciente") : name)
                                    : (name.isEmpty() ? QStringLiteral("Nuevo chat")
                                                      : QStringLiteral("Nuevo chat sobre ") + name.section(QLatin1Char(' '), 0, 0));
    newChat.icon = AppIcon(LucideIcons::squarePen);
    newChat.variant = AppButtonVariant::ai;
    newChat.fullWidth = true;
    newChat.onPressed = [this] {
        // Copied before onClose runs, since closing may replace _params or destroy the drawer.
        // After that call only the local copy is used; rows follow the same order.
        const auto onNew = _params.onNew;
        if (_params.onClose)
            _params.onClose();
        if (onNew)
            onNew();
    };
    auto *button = new AppButton(newChat, this);
    button->setObjectName(QStringLiteral("ask-ai-new-chat"));
    column->addWidget(button);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("ask-ai-search"));
    _search->setPlaceholderText(_params.onClose ? QStringLiteral("Buscar en tus chats")
                                                : QStringLiteral("Buscar en el historial"));
    _search->setAccessibleName(_search->placeholderText());
    _search->setClearButtonEnabled(true);
    // Fires on every change, including the clear button, so onQuery also receives the empty
    // string. No delay is applied here.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (_params.onQuery)
            _params.onQuery(text);
    });
    column->addWidget(_search);

    auto *scroll = new AppScrollArea(this);
    scroll->setObjectName(QStringLiteral("ask-ai-history-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    _listHost = new QWidget;
    _list = new QVBoxLayout(_listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(4);
    scroll->setWidget(_listHost);
    column->addWidget(scroll, 1);

    auto *footer = new TextLine(QStringLiteral("Los chats se guardan cifrados con la ficha de cada paciente."),
                                AppTextStyles::caption(), PaletteRole::textMuted, this);
    footer->setObjectName(QStringLiteral("ask-ai-history-footer"));
    column->addWidget(footer);
    // Has to come after _list exists, as rebuildList empties and fills that layout.
    rebuildList();
}

// The search field is left alone, so typed text and the cursor survive when results arrive during
// typing.
void ChatHistoryDrawer::setParams(Params params)
{
    _params = std::move(params);
    rebuildList();
}

void ChatHistoryDrawer::rebuildList()
{
    // takeAt hands over the layout item but not its widget, so both need releasing. The widget
    // goes through deleteLater because a row's own click can lead back here through setParams, and
    // the row must outlive its running handler. Stretch items have no widget.
    while (QLayoutItem *item = _list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QList<ChatHistoryGroup> groups = chatHistoryOrSkeleton(_params.groups, _params.loading);
    // Reached only when nothing is loading. A failed load takes precedence over the search
    // wording, so an error is not shown as "Sin resultados".
    if (groups.isEmpty()) {
        auto *empty = _params.failed
                          ? new TextLine(QStringLiteral("No se pudieron cargar tus chats."), AppTextStyles::meta(),
                                         PaletteRole::danger)
                          : new TextLine(chatHistoryEmptyLabel(_params.searching), AppTextStyles::meta(),
                                         PaletteRole::textMuted);
        empty->setObjectName(_params.failed ? QStringLiteral("ask-ai-history-load-error")
                                            : QStringLiteral("ask-ai-history-empty"));
        _list->addWidget(empty);
        _list->addStretch(1);
        return;
    }
    // One widget holds all labels and rows, so the skeleton below can wrap them as a unit.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const ChatHistoryGroup &group : groups) {
        auto *label = new TextLine(group.label, AppTextStyles::caption(), PaletteRole::textMuted, body);
        column->addWidget(label);
        for (const models::ConversacionResumenDto &chat : group.chats) {
            // Without an activeId no row is selected.
            const bool active = _params.activeId && chat.id() == *_params.activeId;
            auto *row = new HistoryRow(active, _params.selectedBar, body);
            row->setObjectName(QStringLiteral("ask-ai-chat-") + chat.id());
            row->setProperty("selected", active);
            auto *rowColumn = new QVBoxLayout(row);
            rowColumn->setContentsMargins(12, 8, 12, 8);
            rowColumn->setSpacing(2);
            auto *title = new TextLine(chatTitle(chat), AppTextStyles::label(), PaletteRole::text, row);
            title->setObjectName(QStringLiteral("ask-ai-chat-title"));
            title->setMaxLines(2);
            title->setElide(true);
            rowColumn->addWidget(title);
            // With showPatient and a name, a chat of 2 questions reads "Ana López · 2 preguntas ·
            // " and then its time; otherwise the line starts at the count.
            QStringList parts;
            if (_params.showPatient && !chat.pacienteNombre().trimmed().isEmpty())
                parts << chat.pacienteNombre().trimmed();
            parts << preguntasLabel(chat.preguntas()) << date_labels::chatWhen(chat.ultimaActividadEn());
            auto *meta = new TextLine(parts.join(QStringLiteral(" · ")), AppTextStyles::caption(), PaletteRole::textMuted, row);
            meta->setObjectName(QStringLiteral("ask-ai-chat-meta"));
            meta->setMaxLines(1);
            meta->setElide(true);
            rowColumn->addWidget(meta);
            // The loop reference points into the local groups list, which is gone when this method
            // returns, so the action keeps its own copy.
            const models::ConversacionResumenDto entry = chat;
            row->setAction([this, entry] {
                const auto onOpen = _params.onOpen;
                if (_params.onClose)
                    _params.onClose();
                if (onOpen)
                    onOpen(entry);
            });
            column->addWidget(row);
        }
    }
    // Takes up the spare height, keeping a short list at the top.
    column->addStretch(1);
    auto *skeleton = new AppSkeleton({_params.loading, body});
    _list->addWidget(skeleton, 1);
}

} // namespace ai
