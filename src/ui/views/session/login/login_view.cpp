/*
 * Builds the sign-in page and its compact layout, a single scrolling column in fixed dark colours.
 * createPage() ties one view model to the page and gives a host two builders, one for each layout,
 * so both work on the same state and the same typed text. In the compact layout the constructor
 * makes the widgets once, and refresh() sets their visibility, labels and handlers from the view
 * model at the start and after each change signal. Handlers only call the view model; what they
 * bring about is shown by the next refresh().
 */
#include "ui/views/session/login/login_view.h"

#include "core/async.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/session/login/login_desktop_layout.h"
#include "ui/views/session/login/login_email_fields.h"
#include "ui/views/session/login/login_legal_row.h"
#include "ui/views/session/login/login_view_model.h"
#include "ui/views/session/login/sign_in_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/brand_mark.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/session/store_mark.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QColor kWhite(Qt::white);

// The alpha byte 0xD6 is 214 of 255, about 0.84. fromRgba() is needed to keep it, since a QColor
// constructed straight from a QRgb ignores the alpha.
QColor whiteAt84()
{
    return QColor::fromRgba(0xD6FFFFFF);
}

// A glyph in a fixed colour (the icon font's outline, centred).
class FixedGlyph final : public QWidget
{
public:
    FixedGlyph(AppIcon icon, double size, QColor colour, QWidget *parent = nullptr)
        : QWidget(parent), _icon(icon), _size(size), _colour(colour)
    {
        // Rounded up so that a fractional size is not clipped: 18 stays 18, 18.5 would take 19.
        setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
        // Lets a press on the glyph reach the button it sits in, as if the glyph were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // setFixedSize() sets the minimum too, so this returns the fixed size. A plain widget without
    // a layout has no valid hint of its own to give.
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _icon.paint(painter, QRectF(rect()), _size, _colour);
    }

private:
    AppIcon _icon;
    double _size;
    QColor _colour;
};

// The letter "G" in Google's blue.
class GoogleMark final : public QWidget
{
public:
    explicit GoogleMark(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(18, 22);
        setAccessibleName(QString());
    }
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTextStyle style = AppTextStyles::label().withSize(18, 22);
        // Half of the width the letter leaves goes to its left: an advance of 14 in the 18 would
        // start it at 2.
        TextLine::paintLine(painter, QPointF((width() - TextLine::advance(QStringLiteral("G"), style)) / 2, 0),
                            QStringLiteral("G"), style, QColor(0x42, 0x85, 0xF4));
    }
};

TextLine *whiteLine(const QString &text, const AppTextStyle &style, QColor colour, QWidget *parent)
{
    auto *line = new TextLine(text, style, PaletteRole::text, parent);
    line->setFixedColor(colour);
    return line;
}

} // namespace

// Returns a page without a parent, to be owned by the caller. The page in turn takes over the view
// model, whether passed in or made here for a null argument, so the caller must not delete it.
QWidget *LoginView::createPage(LoginViewModel *viewModel)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("login-view"));
    auto *model = viewModel ? viewModel : new LoginViewModel;
    // As a child the model lives as long as the page and its layouts. Qt emits destroyed() before
    // it deletes the children, so the model is still there when its form is released at the end.
    model->setParent(page);
    // Done before the host gets its builders, since the layouts bind their fields to the model's
    // text as they are built.
    model->syncFormWithViewModel();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builders capture the model by value and outlast this call, so they must not refer to
    // anything local to it.
    auto *host = new LayoutHost([model] { return new LoginView(model); },
                                [model] { return new LoginDesktopLayout(model); }, LayoutHost::Rule::windowWidth, page);
    host->setObjectName(QStringLiteral("login-layouts"));
    layout->addWidget(host);
    // Leaving the screen releases its form.
    QObject::connect(page, &QObject::destroyed, model, [model] { model->disposeForm(); });
    return page;
}

LoginView::LoginView(LoginViewModel *viewModel, QWidget *parent) : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("login-compact"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new AppScrollArea(this);
    // The page's own dark colour, also under the light theme.
    scroll->setFixedBackground(QColor::fromRgba(kBackground));
    outer->addWidget(scroll);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 32);
    // The gaps are spelled out one by one because they differ. An explicit spacing stays when the
    // widget beside it is hidden: with no notice, error or wait on show, 12 + 12 + 20 = 44 remain
    // above the buttons.
    layout->setSpacing(0);

    // The brand: the application icon and the name, white on the dark page.
    auto *brand = new BrandMark({28, true}, column);
    brand->setObjectName(QStringLiteral("login-brand"));
    layout->addWidget(brand, 0, Qt::AlignLeft);
    // Takes up the spare height, so the brand stays at the top while the text and the buttons
    // gather at the bottom.
    layout->addStretch(1);

    auto *overline = whiteLine(QStringLiteral("DISEÑADO PARA PSICÓLOGOS Y TERAPEUTAS"), AppTextStyles::overline(),
                               whiteAt84(), column);
    layout->addWidget(overline);
    layout->addSpacing(12);
    auto *title = whiteLine(QStringLiteral("Enfocate en la consulta, Halvora toma las notas."),
                            AppTextStyles::display(36, 42, -0.7), kWhite, column);
    title->setObjectName(QStringLiteral("login-title"));
    title->setHeading(true);
    layout->addWidget(title);
    layout->addSpacing(16);
    layout->addWidget(whiteLine(
        QStringLiteral("Transcripción y notas clínicas automáticas, con la privacidad que tu consulta necesita."),
        AppTextStyles::body(), whiteAt84(), column));

    // This line and the error start empty and get their text from refresh(). Neither keeps its own
    // height while hidden.
    _sessionEnded = whiteLine(QString(), AppTextStyles::body().withWeight(600), kWhite, column);
    _sessionEnded->setObjectName(QStringLiteral("login-session-ended"));
    layout->addSpacing(12);
    layout->addWidget(_sessionEnded);
    _error = whiteLine(QString(), AppTextStyles::body(), QColor::fromRgba(kErrorOnDark), column);
    _error->setObjectName(QStringLiteral("login-error"));
    layout->addSpacing(12);
    layout->addWidget(_error);
    _appleWaiting = new QWidget(column);
    _appleWaiting->setObjectName(QStringLiteral("login-apple-waiting"));
    auto *waiting = new QHBoxLayout(_appleWaiting);
    // The gap above the row is its own top margin, not a spacing in the column, so it disappears
    // with the row when no sign-in with Apple is pending.
    waiting->setContentsMargins(0, 12, 0, 0);
    waiting->setSpacing(8);
    waiting->addWidget(whiteLine(QStringLiteral("Terminá el acceso con Apple en tu navegador."), AppTextStyles::body(),
                                 whiteAt84(), _appleWaiting), 1);
    auto *cancelApple = new TextLink({QStringLiteral("Cancelar"), AppTextStyles::label(), PaletteRole::onPrimary,
                                      [this] { _viewModel->cancelAppleWindow(); }, true},
                                     _appleWaiting);
    // Replaces the palette role the link was made with, as the page is dark under either theme.
    cancelApple->setFixedColor(kWhite);
    cancelApple->setObjectName(QStringLiteral("login-apple-cancel"));
    waiting->addWidget(cancelApple);
    layout->addWidget(_appleWaiting);
    layout->addSpacing(20);

    SignInButton::Params apple;
    apple.height = 54;
    // Half of the height of 54, which makes the ends full half circles. A new height needs a new
    // radius, here and in the other three buttons.
    apple.radius = 27;
    apple.background.fixed = kWhite;
    apple.labelColour.fixed = QColor::fromRgba(kDarkLabel);
    apple.gap = 8;
    apple.labelStyleOfCompact = true;
    auto *appleMark = new StoreMark(StoreMark::Kind::apple);
    appleMark->setColor(QColor::fromRgba(kDarkLabel));
    apple.leading = appleMark;
    _apple = new SignInButton(apple, column);
    _apple->setObjectName(QStringLiteral("login-apple"));
    layout->addWidget(_apple);
    layout->addSpacing(12);

    SignInButton::Params google;
    google.height = 54;
    google.radius = 27;
    // Surface, text and edge are palette roles, so this button follows the theme while the Apple
    // and submit buttons keep their fixed white.
    google.background.role = ThemeColor(PaletteRole::surface);
    google.labelColour.role = ThemeColor(PaletteRole::text);
    google.edge = SignInButton::Colour{ThemeColor(PaletteRole::borderStrong), {}};
    google.gap = 8;
    google.labelStyleOfCompact = true;
    google.leading = new GoogleMark;
    _google = new SignInButton(google, column);
    _google->setObjectName(QStringLiteral("login-google"));
    layout->addWidget(_google);
    layout->addSpacing(12);

    SignInButton::Params reveal;
    reveal.label = QStringLiteral("Continuar con email");
    reveal.height = 54;
    reveal.radius = 27;
    reveal.labelColour.fixed = kWhite;
    reveal.gap = 8;
    reveal.labelStyleOfCompact = true;
    reveal.leading = new FixedGlyph(AppIcon(LucideIcons::mail), 18, kWhite);
    // Set once, since refresh() does not rewire this button. Revealing the form changes the model,
    // and its signal then swaps the button for the form.
    reveal.onPressed = [this] { _viewModel->revealEmailLogin(); };
    _revealEmail = new SignInButton(reveal, column);
    _revealEmail->setObjectName(QStringLiteral("login-email"));
    layout->addWidget(_revealEmail);

    _emailForm = new QWidget(column);
    auto *form = new QVBoxLayout(_emailForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    // The form is the parent of the boxes and the context of the Enter handler, which ends with
    // it. The last argument names this layout in the log, so a failure here can be told from one
    // in the desktop layout.
    const LoginEmailFields fields = LoginEmailFields::create(_viewModel, _emailForm, "LoginView.loginWithEmail");
    _email = fields.email;
    _password = fields.password;
    form->addWidget(fields.emailBox);
    form->addWidget(fields.passwordBox);
    SignInButton::Params submit;
    submit.height = 54;
    submit.radius = 27;
    submit.background.fixed = kWhite;
    submit.labelColour.fixed = QColor::fromRgba(kDarkLabel);
    submit.labelStyleOfCompact = true;
    _submit = new SignInButton(submit, _emailForm);
    _submit->setObjectName(QStringLiteral("login-submit"));
    form->addWidget(_submit);
    layout->addWidget(_emailForm);

    layout->addSpacing(24);
    auto *legal = new LoginLegalRow({AppTextStyles::caption(), whiteAt84(), kWhite, [this] {
        core::spawn(_viewModel->openPrivacyPolicy(), "LoginView.openPrivacyPolicy");
    }}, column);
    layout->addWidget(legal);

    // The focus ring stands out against the dark page.
    for (TapSurface *element : {static_cast<TapSurface *>(cancelApple), static_cast<TapSurface *>(_apple),
                                static_cast<TapSurface *>(_google), static_cast<TapSurface *>(_revealEmail),
                                static_cast<TapSurface *>(_submit)})
        element->setFocusRingFixedColor(kWhite);

    scroll->setContent(column);
    // Connected once the widgets exist, because refresh() uses them unchecked. The call after it
    // shows the state the model already has, for which no signal will come.
    connect(_viewModel, &core::BaseViewModel::changed, this, &LoginView::refresh);
    refresh();
}

// Copies the model's state to the widgets and stores nothing, so a repeated call does no harm. The
// desktop layout has the same rules in its own refresh(), and a new state has to be added to both.
void LoginView::refresh()
{
    const bool busy = _viewModel->isBusy();
    const std::optional<QString> error = _viewModel->errorMessage();
    _error->setVisible(error.has_value());
    _error->setText(error.value_or(QString()));
    const std::optional<QString> ended = _viewModel->sessionEndedNotice();
    _sessionEnded->setVisible(ended.has_value());
    _sessionEnded->setText(ended.value_or(QString()));
    _appleWaiting->setVisible(_viewModel->waitingForApple());
    _apple->setVisible(_viewModel->showAppleSignIn());
    _google->setVisible(_viewModel->showGoogleSignIn());
    const QString busyLabel = QStringLiteral("Ingresando...");
    _apple->setLabel(busy ? busyLabel : QStringLiteral("Continuar con Apple"));
    // While a sign-in runs, the three sign-in buttons get an empty handler, so none of them can
    // start another. Enter in the password field does not pass through here and checks isBusy()
    // itself.
    _apple->setOnPressed(busy ? std::function<void()>()
                              : [this] { core::spawn(_viewModel->loginWithApple(), "LoginView.loginWithApple"); });
    _google->setLabel(busy ? busyLabel : QStringLiteral("Continuar con Google"));
    _google->setOnPressed(busy ? std::function<void()>()
                               : [this] { core::spawn(_viewModel->loginWithGoogle(), "LoginView.loginWithGoogle"); });
    _submit->setLabel(busy ? busyLabel : QStringLiteral("Ingresar"));
    _submit->setOnPressed(busy ? std::function<void()>()
                               : [this] { core::spawn(_viewModel->loginWithEmail(), "LoginView.loginWithEmail"); });
    // The button and the form take opposite values of one flag, so one stands in for the other in
    // the column.
    _revealEmail->setVisible(!_viewModel->showEmailLogin());
    _emailForm->setVisible(_viewModel->showEmailLogin());
}

void LoginView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor base = QColor::fromRgba(kBackground);
    painter.fillRect(rect(), base);
    QLinearGradient shade(QPointF(0, 0), QPointF(0, height()));
    // One colour is reused for the three stops, with only its alpha changed: 0x33, 0x66 and 0xCC
    // are 0.2, 0.4 and 0.8. In a height of 800 the middle stop lies at 304. The opaque fill has to
    // come first, as the shade is translucent.
    QColor c = base;
    c.setAlpha(0x33);
    shade.setColorAt(0, c);
    c.setAlpha(0x66);
    shade.setColorAt(0.38, c);
    c.setAlpha(0xCC);
    shade.setColorAt(1, c);
    painter.fillRect(rect(), shade);
}
