/*
 * Builds the page that lists the intake forms and hands one shared view model to two layouts, the
 * compact one defined here and the desktop one. The outer view owns that view model, gives it the
 * dialog that confirms a children's form and starts the first load. The compact layout keeps no
 * form data of its own: on a change signal its sync clears the rows and builds them again from the
 * view model's list. Taps on a row go back to the view model, and their effect shows at the next
 * sync.
 */
#include "ui/views/intake_forms/formularios_admision/formularios_admision_view.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/intake_forms/formularios_admision/formularios_admision_desktop.h"
#include "ui/views/intake_forms/formularios_admision/formularios_admision_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/formulario_audience_badge.h"
#include "ui/widgets/intake_forms/kid_form_confirmation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The link mark of a row: a thick accent ring on the form of the link.
class LinkMark : public TapSurface
{
public:
    // The chosen state is read from the form once, here. A tap does not flip the ring; it only
    // runs onTap, and the ring moves when the list is read again and the rows are rebuilt with new
    // marks.
    LinkMark(const models::FormularioAdmision &form, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert), _chosen(form.enLink())
    {
        setFixedSize(44, 44);
        setAccessibleName(QStringLiteral("Usar ") + form.nombre() + QStringLiteral(" en mi link"));
        // Announced as a radio button because choosing one form for the link replaces the one
        // chosen before.
        setAccessibleRole(QAccessible::RadioButton);
        setAccessibleChecked(_chosen);
        setAction(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double border = _chosen ? 6 : 1.5;
        // The pen is centred on the outline, so the 22 px circle is inset by half the border to
        // keep its outer edge the same in both states. Chosen: 6 px border, inset 3, a 16 px
        // outline painted from 11 to 33. Not chosen: 1.5 px border, inset 0.75, a 20.5 px outline
        // that also ends at 11 and 33.
        const QRectF ring = QRectF(11, 11, 22, 22).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setPen(QPen(_chosen ? palette.primary : palette.borderStrong, border));
        painter.drawEllipse(ring);
        QPainterPath shape;
        // The focus ring follows the whole 44 px tap area, not the smaller ring drawn inside it.
        shape.addEllipse(rect().toRectF());
        paintFocusRing(painter, shape);
    }

private:
    bool _chosen;
};

// Marks the row whose form the public link uses. It paints its own rounded background, and the
// layout margins leave that colour visible around the text.
class EnLinkBadge : public QWidget
{
public:
    EnLinkBadge()
    {
        setObjectName(QStringLiteral("en-link-badge"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(7, 2, 7, 2);
        layout->addWidget(new TextLine(QStringLiteral("EN TU LINK"), AppTextStyles::sans(700, 10, 14, 0.6),
                                       PaletteRole::onPrimary));
        // Fixed in both directions, so the badge stays at the size of its text and the form's name
        // takes the spare width of the line.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 6, 6);
        painter.fillPath(shape, AppPalette::current().primary);
    }
};

} // namespace

// Without a view model from the caller the page makes its own. In both cases the view becomes its
// parent, so a caller must not delete the one it passed in.
FormulariosAdmisionView::FormulariosAdmisionView(FormulariosAdmisionViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new FormulariosAdmisionViewModel)
{
    setObjectName(QStringLiteral("formularios-admision-view"));
    _vm->setParent(this);
    bindReloadKey(this, _vm);
    // The confirmer is stored in the view model and may run after a wait, so it holds a guarded
    // pointer that turns null with the view, not a bare this.
    QPointer<QWidget> self(this);
    _vm->setKidFormConfirmer([self](models::FormularioAdmision form) -> core::Task<bool> {
        // The screen may be gone by now: then nothing is confirmed.
        return showKidFormConfirmationDialog(self.data(), std::move(form));
    });
    FormulariosAdmisionViewModel *vm = _vm;
    // Both builders capture the same view model, so the loaded forms, the selection and the
    // unsaved-changes flag carry over from one layout to the other.
    _host = new LayoutHost([vm] { return new FormulariosAdmisionCompact(vm); },
                           [vm] { return new FormulariosAdmisionDesktop(vm); }, LayoutHost::Rule::shellSidebar);
    _host->setObjectName(QStringLiteral("formularios-layouts"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    // The outer view starts the load; the compact layout only listens, so building it sends no
    // request.
    core::spawn(_vm->load(), "FormulariosAdmisionView.load");
}

FormulariosAdmisionView::~FormulariosAdmisionView()
{
    // Runs while the view model is still alive, since child objects are deleted after this body.
    // Disposing it here takes the leave guard off before the widgets go.
    _vm->dispose();
}

// ---- Compact ------------------------------------------------------------------------------------

FormulariosAdmisionCompact::FormulariosAdmisionCompact(FormulariosAdmisionViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("formularios-admision-compact"));
    AppTopBar::Params top;
    top.onLeading = [this] { _vm->goBack(); };
    top.leadingLabel = QStringLiteral("Volver");
    top.leadingIcon = LucideIcons::arrowLeft;
    auto *title = new TextLine(QStringLiteral("Formularios de admisión"), AppTextStyles::displayMd(), PaletteRole::text);
    title->setHeading(true);
    auto *subtitle = new TextLine(
        QStringLiteral("Lo que responde un paciente nuevo antes de pedir turno. Tu link usa el formulario marcado."),
        AppTextStyles::body(), PaletteRole::textMuted);
    auto *rows = new QWidget;
    // The column starts empty and is filled only by sync, which is why it is kept as a member.
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    auto *card = new AppCard({rows, {}, QMargins(0, 4, 0, 4)});
    card->setObjectName(QStringLiteral("formularios-list"));
    _skeleton = new AppSkeleton({false, card});
    auto *caption = new TextLine(QStringLiteral("Toca el círculo para usarlo en tu link"), AppTextStyles::caption(),
                                 PaletteRole::textMuted);
    caption->setAlignment(Qt::AlignRight);
    auto *info = new QWidget;
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(0, 0, 0, 0);
    infoRow->setSpacing(10);
    infoRow->addWidget(new IconGlyph(LucideIcons::info, 18, PaletteRole::textMuted), 0, Qt::AlignTop);
    infoRow->addWidget(new TextLine(QStringLiteral("Nombre, teléfono y email se piden siempre, sea cual sea el "
                                                   "formulario. Las respuestas quedan guardadas con la solicitud y en "
                                                   "la ficha del paciente."),
                                    AppTextStyles::meta(), PaletteRole::textMuted),
                       1);
    auto *infoCard = new AppCard({info, {}, QMargins(14, 12, 14, 12), 14, PaletteRole::surfaceMuted});
    AppButton::Params nuevo;
    nuevo.label = QStringLiteral("Nuevo formulario");
    nuevo.icon = LucideIcons::plus;
    nuevo.fullWidth = true;
    nuevo.onPressed = [this] { core::spawn(_vm->crear(), "FormulariosAdmision.crear"); };
    auto *nuevoButton = new AppButton(nuevo);
    nuevoButton->setObjectName(QStringLiteral("formularios-nuevo"));

    AppScreen::Params screen;
    auto *failed = new LoadFailedNotice(_vm, {.name = QStringLiteral("formularios-load-error"),
                                              .message = QStringLiteral("No se pudieron cargar tus formularios.")});
    screen.children = {new AppTopBar(top), title, subtitle, failed, _skeleton, caption, infoCard};
    screen.topPadding = 12;
    screen.bottomBar = new StickyBottomBar({{nuevoButton}});
    // Pulling to refresh uses the same load as the first one, so it goes through the same busy key
    // that drives the skeleton.
    screen.onRefresh = [this]() -> core::Task<> { return _vm->load(); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(screen));
    // The signal only reports later changes, so sync is also called once by hand to show the state
    // the view model already has.
    connect(_vm, &core::BaseViewModel::changed, this, &FormulariosAdmisionCompact::sync);
    sync();
}

void FormulariosAdmisionCompact::sync()
{
    _skeleton->setLoading(_vm->busy(FormulariosAdmisionViewModel::contentKey()));
    // An empty card would read as no forms at all.
    _skeleton->setVisible(!_vm->pageLoadFailed() || !_vm->formularios().isEmpty());
    // takeAt hands over the layout item but not the widget inside it, so the two are freed
    // separately. Taking index 0 until nothing is left empties the column whatever its length.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Deletion waits for the event loop; without hiding, the old row could still be
            // painted among the new ones until then.
            old->hide();
            // Deferred, so that a row whose own tap handler is still on the stack is not destroyed
            // under it.
            old->deleteLater();
        }
        delete item;
    }
    const auto &forms = _vm->formularios();
    for (int i = 0; i < forms.size(); ++i) {
        // A copy, not a reference: the tap handlers below capture it and stay valid after the view
        // model replaces its list.
        const models::FormularioAdmision form = forms[i];
        // Dividers go between rows only, so three forms give two dividers and an empty list gives
        // none.
        if (i > 0) {
            auto *divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            // The colour is read when the divider is built, so a palette change shows here only
            // after the next sync.
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppPalette::current().border.name()));
            _rows->addWidget(divider);
        }
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("formulario-row-") + form.id());
        auto *h = new QHBoxLayout(row);
        // The right margin is small because the link mark brings its own empty border: 4 px here
        // plus the 11 px inside the mark put the ring 15 px from the edge, close to the 16 px at
        // the left.
        h->setContentsMargins(16, 8, 4, 8);
        h->setSpacing(4);
        auto *texts = new QWidget;
        auto *column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        auto *name = new TextLine(form.nombre(), AppTextStyles::label(), PaletteRole::text);
        // A long name is cut to one line, which leaves room for the badges beside it.
        name->setElide(true);
        name->setMaxLines(1);
        first->addWidget(name, 1);
        first->addWidget(new FormularioAudienceBadge(form.esInfantojuvenil()));
        if (form.enLink())
            first->addWidget(new EnLinkBadge);
        column->addLayout(first);
        auto *meta = new TextLine(_vm->meta(form), AppTextStyles::meta(), PaletteRole::textMuted);
        meta->setObjectName(QStringLiteral("formulario-meta"));
        column->addWidget(meta);
        // Only the texts open the editor. The copy button and the link mark are siblings of this
        // card, not children, so tapping them does not open the form as well.
        auto *open = new AppCard({texts, [this, form] { core::spawn(_vm->abrir(form), "FormulariosAdmision.abrir"); },
                                  QMargins(0, 4, 0, 4), 8, PaletteRole::surface, PaletteRole::surface, 0});
        open->setObjectName(QStringLiteral("formulario-abrir"));
        h->addWidget(open, 1);
        auto *copy = new CircleIconButton({LucideIcons::copy, QStringLiteral("Copiar link del formulario"),
                                           [this, form] { _vm->copiarLinkFormulario(form); }});
        copy->setToolTip(QStringLiteral("Copiar link del formulario"));
        copy->setObjectName(QStringLiteral("formulario-copiar"));
        h->addWidget(copy);
        // Tapping the mark of the form already in the link does nothing, as usarEnLink returns at
        // once for it.
        auto *mark = new LinkMark(form, [this, form] { core::spawn(_vm->usarEnLink(form), "FormulariosAdmision.link"); });
        mark->setObjectName(QStringLiteral("formulario-en-link"));
        h->addWidget(mark);
        _rows->addWidget(row);
    }
}

#include "moc_formularios_admision_view.cpp"
