/*
 * Builds the desktop chooser and keeps its widgets in step with two pieces of state, the chosen
 * form id and the id waiting for confirmation. A click on a card runs choose(), which either
 * switches the selection at once or suspends until the confirmation dialog answers. Changes of
 * selection made there end in refresh(), which repaints the cards, rewrites the link text and
 * reinstalls the button handlers. A button press goes through answer(), which hands the action and
 * the current link to the callback given at construction; nothing is copied or opened here.
 */
#include "ui/widgets/patients/share_intake_link_dialog.h"

#include "config/app_config.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/formulario_audience_badge.h"
#include "ui/widgets/intake_forms/kid_form_confirmation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

// One form as a card: radio mark, name, audience tag, questions and answers.
class ShareIntakeLinkDialog::FormOption final : public TapSurface
{
public:
    explicit FormOption(const models::FormularioAdmision &form, QWidget *parent = nullptr)
        : TapSurface(WithoutAction::inert, parent)
    {
        setObjectName(QStringLiteral("share-intake-form-") + form.id());
        setAccessibleRole(QAccessible::RadioButton);
        setAccessibleName(form.nombre());
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        _mark = new QWidget;
        _mark->setFixedSize(20, 20);
        // The mark is a plain QWidget without a paintEvent of its own, so this card draws it from
        // eventFilter().
        _mark->installEventFilter(this);
        row->addWidget(_mark, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        auto *name = new TextLine(form.nombre(), AppTextStyles::label(), PaletteRole::text);
        name->setMaxLines(1);
        name->setElide(true);
        nameRow->addWidget(name, 1);
        nameRow->addWidget(new FormularioAudienceBadge(form.esInfantojuvenil()));
        texts->addLayout(nameRow);
        texts->addWidget(new TextLine(intakeFormMetaLabel(form), AppTextStyles::meta(), PaletteRole::textMuted));
        row->addLayout(texts, 1);
    }

    void set(bool chosen, bool pending)
    {
        _chosen = chosen;
        _pending = pending;
        setAccessibleChecked(chosen);
        update();
        _mark->update();
    }
    bool chosen() const { return _chosen; }
    bool pending() const { return _pending; }

protected:
    // Returning true for the mark's paint event ends its handling there. Everything else must
    // reach TapSurface, which may filter events itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _mark && event->type() == QEvent::Paint) {
            const AppPalette &palette = AppPalette::current();
            QPainter painter(_mark);
            painter.setRenderHint(QPainter::Antialiasing);
            // The pen is centred on its path, so insetting by half its width keeps the outer edge
            // on the 20 px box in both states. Chosen: a 6 px pen on a 14 px circle leaves a hole
            // 8 px across. Not chosen: a 1.5 px pen on an 18.5 px circle gives a thin ring.
            const double width = _chosen ? 6 : 1.5;
            painter.setPen(QPen(_chosen ? palette.primary : palette.borderStrong, width));
            painter.drawEllipse(QRectF(_mark->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
            return true;
        }
        return TapSurface::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The inset is half of the 1.5 px border pen, which keeps the stroke from being cut off at
        // the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        painter.fillPath(shape, _chosen ? palette.primarySoft : palette.surface);
        // Chosen wins over pending, though choose() never puts one card in both states: it ignores
        // the chosen id and clears the pending one before selecting it.
        const QColor border = _chosen ? palette.primary : _pending ? palette.warning : palette.border;
        painter.setPen(QPen(border, 1.5));
        painter.drawPath(shape);
        paintStateLayer(painter, shape, palette.text);
        paintFocusRing(painter, shape);
    }

private:
    QWidget *_mark;
    bool _chosen = false;
    bool _pending = false;
};

// The initial choice is computed from the member `_formularios`, because the parameter has already
// been moved from. This relies on `_formularios` being declared before `_chosenId` in the class.
ShareIntakeLinkDialog::ShareIntakeLinkDialog(QList<models::FormularioAdmision> formularios, Done done, QWidget *parent)
    : QWidget(parent), _formularios(std::move(formularios)), _done(std::move(done)),
      _chosenId(initialIntakeFormId(_formularios))
{
    setObjectName(QStringLiteral("share-intake-sheet"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const models::FormularioAdmision &form : _formularios) {
        auto *option = new FormOption(form);
        // The id is copied into the handler, which runs long after the loop's reference has gone
        // out of scope.
        const QString id = form.id();
        option->setAction([this, id] { core::spawn(choose(id), "ShareIntakeLinkDialog.choose"); });
        // Options are appended in the order of `_formularios`; refresh() pairs the two lists by
        // index, so they must stay the same length and order.
        _options.append(option);
        column->addWidget(option);
    }
    auto *linkRow = new QWidget;
    linkRow->setObjectName(QStringLiteral("share-intake-link-row"));
    auto *linkLayout = new QHBoxLayout(linkRow);
    linkLayout->setContentsMargins(0, 6, 0, 0);
    linkLayout->setSpacing(8);
    linkLayout->addWidget(new IconGlyph(AppIcon(LucideIcons::link), 16, ThemeColor(PaletteRole::textMuted)));
    _link = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::text);
    _link->setObjectName(QStringLiteral("share-intake-link"));
    _link->setMaxLines(1);
    _link->setElide(true);
    linkLayout->addWidget(_link, 1);
    AppButton::Params copy;
    copy.label = QStringLiteral("Copiar");
    copy.variant = AppButtonVariant::secondary;
    copy.size = AppButtonSize::small;
    auto *copyButton = new AppButton(copy);
    copyButton->setObjectName(QStringLiteral("share-intake-copy"));
    // The action travels on the button as an int property, from which refresh() reads it back when
    // it installs the handler. A button added to `_buttons` without this property would read as 0,
    // which is copy.
    copyButton->setProperty("action", int(ShareIntakeLinkAction::copy));
    linkLayout->addWidget(copyButton);
    _buttons.append(copyButton);
    column->addWidget(linkRow);

    QList<QWidget *> actions;
    // Labels and keys are decoded with fromLatin1(), so they need to stay plain ASCII; an accented
    // letter in UTF-8 source would come out as two characters.
    const struct {
        const char *label;
        const char *key;
        ShareIntakeLinkAction action;
        AppButtonVariant variant;
        char16_t icon;
    } choices[] = {
        {"WhatsApp", "share-intake-whatsapp", ShareIntakeLinkAction::whatsapp, AppButtonVariant::secondary, LucideIcons::messageCircle},
        {"Email", "share-intake-email", ShareIntakeLinkAction::email, AppButtonVariant::secondary, LucideIcons::mail},
        {"Compartir", "share-intake-share", ShareIntakeLinkAction::share, AppButtonVariant::primary, LucideIcons::share2},
    };
    for (const auto &choice : choices) {
        AppButton::Params params;
        params.label = QString::fromLatin1(choice.label);
        params.variant = choice.variant;
        params.size = AppButtonSize::small;
        params.icon = AppIcon(choice.icon);
        auto *button = new AppButton(params);
        button->setObjectName(QString::fromLatin1(choice.key));
        button->setProperty("action", int(choice.action));
        _buttons.append(button);
        actions.append(button);
    }
    DesktopDialogFrame::Params frame;
    frame.title = QStringLiteral("¿Qué formulario envías?");
    frame.subtitle = QStringLiteral("El paciente lo completa antes de pedir turno.");
    frame.body = body;
    frame.actions = actions;
    frame.footnote = new TextLine(QStringLiteral("Nombre, teléfono y email se piden siempre."), AppTextStyles::meta(),
                                  PaletteRole::textMuted);
    frame.width = 640;
    auto *dialog = new DesktopDialogFrame(frame, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog);
    // Has to come last: it fills the link text, which is empty until now, and gives the buttons
    // their handlers.
    refresh();
}

// Without a chosen form this is the base address, which is only displayed, since answer() sends
// nothing in that case.
QString ShareIntakeLinkDialog::link() const
{
    return _chosenId ? AppConfig::intakeFormUrl(*_chosenId) : AppConfig::intakeBaseUrlNormalized();
}

core::Task<> ShareIntakeLinkDialog::choose(QString id)
{
    // Refusing a new choice while one is pending keeps two confirmations from overlapping and
    // overwriting `_pendingId`.
    if (_chosenId == id || _pendingId)
        co_return;
    const auto found = std::find_if(_formularios.begin(), _formularios.end(),
                                    [&](const models::FormularioAdmision &f) { return f.id() == id; });
    if (found == _formularios.end())
        co_return;
    if (!found->esInfantojuvenil()) {
        _chosenId = id;
        refresh();
        co_return;
    }
    // Set before suspending, so that the guard above and the card's warning border are in effect
    // while the question is open. The previous choice and its link stay usable meanwhile.
    _pendingId = id;
    refresh();
    // The dialog can be destroyed while the coroutine is suspended, so members may be touched
    // after the await only if this pointer is still set.
    QPointer<ShareIntakeLinkDialog> self(this);
    // A copy held by the coroutine, so the form does not depend on the dialog's list during the
    // wait.
    const models::FormularioAdmision form = *found;
    QWidget *where = _context ? _context.data() : static_cast<QWidget *>(this);
    const bool ok = co_await showKidFormConfirmationDialog(where, form);
    if (!self)
        co_return;
    // Cleared for either answer, otherwise no further card could be chosen. With A chosen and B
    // confirmed the choice becomes B; if B is declined, it stays A.
    _pendingId.reset();
    if (ok)
        _chosenId = id;
    refresh();
}

void ShareIntakeLinkDialog::answer(ShareIntakeLinkAction action)
{
    // The callback is the last thing done here, so no member is read after the caller has had its
    // turn.
    if (_chosenId && _done)
        _done(ShareIntakeLinkResult{action, link()});
}

void ShareIntakeLinkDialog::refresh()
{
    // An empty optional compares unequal to every id, so with nothing chosen or pending no card is
    // marked.
    for (int i = 0; i < _options.size(); ++i)
        _options[i]->set(_chosenId == _formularios[i].id(), _pendingId == _formularios[i].id());
    _link->setText(intakeLinkDisplay(link()));
    for (AppButton *button : _buttons) {
        const auto action = ShareIntakeLinkAction(button->property("action").toInt());
        // With no form chosen the handler is set to an empty function, so a press cannot produce a
        // result without a form.
        button->setOnPressed(_chosenId ? std::function<void()>([this, action] { answer(action); }) : std::function<void()>());
    }
}
