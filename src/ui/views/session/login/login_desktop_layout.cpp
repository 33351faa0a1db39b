/*
 * Lays out sign-in for wide windows as a dark scrolling pane beside a scrolling column of buttons
 * and fields. The constructor makes the widgets once; refresh() then shows, hides, relabels and
 * rewires them from the view model, first by a direct call and later at each change signal.
 * Presses go the other way: the handlers call the view model, and a change it signals comes back
 * through refresh(). Sizes take a separate path, from resizeEvent() to applyHeroWidth(), which
 * derives the hero's width, margins and headline size from the width of the layout.
 */
#include "ui/views/session/login/login_desktop_layout.h"

#include "core/async.h"
#include "services/session/privacy_lock_service.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/session/login/google_logo.h"
#include "ui/views/session/login/login_email_fields.h"
#include "ui/views/session/login/login_legal_row.h"
#include "ui/views/session/login/login_view_model.h"
#include "ui/views/session/login/sign_in_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/brand_mark.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/session/store_mark.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Caps the column alone; the margins of 48 on either side of it come on top.
constexpr int kColumnMaxWidth = 420;

// For text whose colour must not follow the theme, as the hero is dark under the light theme too.
// The constructor asks for a palette role, and the fixed colour set next takes its place.
TextLine *fixedLine(const QString &text, const AppTextStyle &style, QColor colour, QWidget *parent)
{
    auto *line = new TextLine(text, style, PaletteRole::text, parent);
    line->setFixedColor(colour);
    return line;
}

// An icon in a 40 x 40 tile of the accent colour.
class FeatureTile final : public QWidget
{
public:
    FeatureTile(AppIcon icon, QWidget *parent) : QWidget(parent), _icon(icon) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tile = QColor::fromRgba(LoginDesktopLayout::kAccent);
        // Only the tile is thinned. The icon below starts from the accent again, at its full
        // alpha, so it stands out on the tile.
        tile.setAlphaF(0.16f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, tile);
        _icon.paint(painter, QRectF(10, 10, 20, 20), 20, QColor::fromRgba(LoginDesktopLayout::kAccent));
    }

private:
    AppIcon _icon;
};

// The lock notice: a soft box with the lock and the idle rule.
class LockNotice final : public QWidget
{
public:
    explicit LockNotice(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("login-lock-notice"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        auto *icon = new IconGlyph(AppIcon(LucideIcons::lock), 18, ThemeColor(PaletteRole::textMuted), this);
        row->addWidget(icon, 0, Qt::AlignTop);
        // The number comes from the lock service itself, so the notice needs no edit when the idle
        // time is changed there.
        _text = new TextLine(QStringLiteral("En esta compu") + QStringLiteral(", Halvora se bloquea sola tras ") +
                                 QString::number(PrivacyLockService::idleMinutes) + QStringLiteral(" minutos sin uso."),
                             AppTextStyles::sans(500, 13, 19), PaletteRole::textMuted, this);
        _text->setObjectName(QStringLiteral("login-lock-notice-text"));
        row->addWidget(_text, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath path;
        // A pen one pixel wide is centred on its path. Half a pixel inwards puts the whole stroke
        // on the outermost pixels; on the bare rect, half of it would be clipped at the widget's
        // edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        QColor fill = palette.surface;
        // Scales the alpha the palette gives instead of replacing it: an opaque surface ends at
        // 0.6, one at 0.5 would end at 0.3.
        fill.setAlphaF(fill.alphaF() * 0.6f);
        painter.fillPath(path, fill);
        painter.setPen(QPen(palette.surfaceMuted, 1));
        painter.drawPath(path);
    }

private:
    TextLine *_text;
};

// A rule one pixel high. The palette is read while painting, so a repaint after a theme change
// takes the new border colour.
class Divider final : public QWidget
{
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

} // namespace

// Below 1040 the hero keeps its share of 560/1040, and from there it takes half of what is added.
// Both branches give 560 at 1040, so the width does not jump while the window is dragged. A window
// of 840 gives about 452, one of 1240 gives 560 + 200 / 2 = 660.
double LoginDesktopLayout::heroWidth(double windowWidth)
{
    if (windowWidth >= 1040)
        return 560 + (windowWidth - 1040) / 2;
    return windowWidth * 560 / 1040;
}

// Builds the hero, then the column, and connects the view model last. refresh() touches the
// notices, the buttons and the form without null checks, so they must exist before its first call.
// The view model is borrowed: it is not deleted here and must stay alive as long as the handlers
// can run.
LoginDesktopLayout::LoginDesktopLayout(LoginViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("login-desktop"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // ---- The hero
    auto *heroScroll = new AppScrollArea(this);
    // The member has the type QScrollArea, so calls that belong to AppScrollArea, such as
    // setContent(), go through the local pointer.
    _hero = heroScroll;
    _hero->setObjectName(QStringLiteral("login-hero"));
    heroScroll->setFixedBackground(QColor::fromRgba(kHeroColour));
    _heroContent = new QWidget;
    auto *hero = new QVBoxLayout(_heroContent);
    // The margins are left out here because they depend on the width; applyHeroWidth() sets them
    // at each resize.
    hero->setSpacing(0);
    hero->addWidget(new BrandMark({32, true}, _heroContent), 0, Qt::AlignLeft);
    // Shares the spare height evenly with the stretch after the headline, which places the
    // headline midway between the brand and the features. The two spacings of 40 stay when no
    // height is spare.
    hero->addStretch(1);
    hero->addSpacing(40);

    auto *headline = new QWidget(_heroContent);
    // Keeps the lines readable in very wide windows. At 1296 the hero is 688 wide, which less two
    // margins of 64 is just 560, so the cap starts to count there.
    headline->setMaximumWidth(560);
    auto *headlineColumn = new QVBoxLayout(headline);
    headlineColumn->setContentsMargins(0, 0, 0, 0);
    headlineColumn->setSpacing(20);
    headlineColumn->addWidget(fixedLine(QStringLiteral("PARA PSICÓLOGOS Y TERAPEUTAS"), AppDesktopText::overline(),
                                        QColor::fromRgba(kAccent), headline));
    // Kept in a member because the size given here is only a start: applyHeroWidth() restyles the
    // title to suit the hero's width.
    _headlineTitle = fixedLine(QStringLiteral("Escucha a tu paciente. Nosotros tomamos nota."),
                               AppTextStyles::display(52, 58, -0.02 * 52), Qt::white, headline);
    _headlineTitle->setObjectName(QStringLiteral("login-hero-title"));
    _headlineTitle->setHeading(true);
    headlineColumn->addWidget(_headlineTitle);
    headlineColumn->addWidget(fixedLine(
        QStringLiteral("Transcripción y notas clínicas con Halvora, con la privacidad que tu consulta necesita."),
        AppTextStyles::sans(500, 18, 28), QColor(0xC9, 0xD6, 0xCF), headline));
    hero->addWidget(headline);
    hero->addSpacing(40);
    hero->addStretch(1);

    auto *features = new QWidget(_heroContent);
    features->setMaximumWidth(520);
    auto *featureColumn = new QVBoxLayout(features);
    featureColumn->setContentsMargins(0, 0, 0, 0);
    featureColumn->setSpacing(18);
    struct Feature {
        char16_t icon;
        const char *title;
        const char *text;
    };
    const Feature rows[] = {
        {LucideIcons::mic, "Graba desde la compu o el teléfono",
         "La sesión se transcribe mientras atiendes y el audio se borra al terminar."},
        {LucideIcons::sparkles, "La nota se escribe sola",
         "Con tu plantilla y tu marco terapéutico. Tú la revisas y la apruebas."},
        {LucideIcons::history, "Toda la historia clínica, a una pregunta",
         "Pregúntale a Halvora por cualquier sesión y te cita de dónde lo saca."},
    };
    for (const Feature &feature : rows) {
        auto *item = new QHBoxLayout;
        item->setSpacing(14);
        item->addWidget(new FeatureTile(AppIcon(feature.icon), features), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The table holds plain char literals with accented letters, so they are decoded as UTF-8;
        // read as Latin-1, "teléfono" would come out garbled.
        texts->addWidget(fixedLine(QString::fromUtf8(feature.title), AppTextStyles::sans(700, 16, 22), Qt::white, features));
        texts->addWidget(fixedLine(QString::fromUtf8(feature.text), AppDesktopText::body(), QColor(0xB9, 0xC9, 0xC1),
                                   features));
        item->addLayout(texts, 1);
        featureColumn->addLayout(item);
    }
    hero->addWidget(features);
    heroScroll->setContent(_heroContent);
    row->addWidget(_hero);

    // ---- The sign-in column
    auto *columnScroll = new AppScrollArea(this);
    _columnScroll = columnScroll;
    _columnScroll->setObjectName(QStringLiteral("login-column-scroll"));
    auto *outer = new QWidget;
    auto *centre = new QVBoxLayout(outer);
    centre->setContentsMargins(48, 48, 48, 48);
    // With its twin after the column this centres the column vertically, and both give way first
    // when the window is low.
    centre->addStretch(1);
    _column = new QWidget(outer);
    _column->setObjectName(QStringLiteral("login-sign-in-column"));
    _column->setMaximumWidth(kColumnMaxWidth);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(8);
    auto *title = new TextLine(QStringLiteral("Inicia sesión"), AppDesktopText::pageTitle(), PaletteRole::text, _column);
    title->setObjectName(QStringLiteral("login-title"));
    title->setHeading(true);
    heading->addWidget(title);
    heading->addWidget(new TextLine(
        QStringLiteral("Usa la misma cuenta que en tu teléfono: tus pacientes y notas te esperan acá."),
        AppTextStyles::sans(500, 15, 21), PaletteRole::textMuted, _column));
    column->addLayout(heading);

    // Unlike the error below, this line gives up its space while hidden, so what follows moves
    // when the notice comes or goes. Its text is filled in by refresh().
    _sessionEnded = new TextLine(QString(), AppDesktopText::body().withWeight(600), PaletteRole::text, _column);
    _sessionEnded->setObjectName(QStringLiteral("login-session-ended"));
    column->addWidget(_sessionEnded);

    _error = new TextLine(QString(), AppDesktopText::body(), PaletteRole::danger, _column);
    _error->setObjectName(QStringLiteral("login-error"));
    // Its two lines are kept while no error shows (a connection failure takes
    // two): an error that appears does not push "Ingresar" from under the
    // pointer that pressed it, nor move the centred column.
    QSizePolicy errorPolicy = _error->sizePolicy();
    errorPolicy.setRetainSizeWhenHidden(true);
    _error->setSizePolicy(errorPolicy);
    _error->setMinimumHeight(int(std::ceil(2 * AppDesktopText::body().lineHeight())));
    column->addWidget(_error);

    _appleWaiting = new QWidget(_column);
    _appleWaiting->setObjectName(QStringLiteral("login-apple-waiting"));
    auto *waiting = new QHBoxLayout(_appleWaiting);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    waiting->addWidget(new TextLine(QStringLiteral("Terminá el acceso con Apple en tu navegador."),
                                    AppDesktopText::body(), PaletteRole::textMuted, _appleWaiting), 1);
    // The link only tells the view model. It does not hide the row itself; that happens in
    // refresh(), once the model no longer reports waiting for Apple.
    auto *cancelApple = new TextLink({QStringLiteral("Cancelar"), AppDesktopText::body().withWeight(600),
                                      PaletteRole::primary, [this] { _viewModel->cancelAppleWindow(); }, true},
                                     _appleWaiting);
    cancelApple->setObjectName(QStringLiteral("login-apple-cancel"));
    waiting->addWidget(cancelApple);
    column->addWidget(_appleWaiting);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    // No label or handler is given to the Apple, Google and submit buttons here, as both change
    // while a sign-in runs and refresh() sets them. Apple's black and white are fixed under either
    // theme, while the other buttons take palette roles.
    SignInButton::Params apple;
    apple.background.fixed = Qt::black;
    apple.labelColour.fixed = Qt::white;
    auto *appleMark = new StoreMark(StoreMark::Kind::apple);
    appleMark->setFixedSize(22, 22);
    appleMark->setColor(QColor(Qt::white));
    apple.leading = appleMark;
    _apple = new SignInButton(apple, _column);
    _apple->setObjectName(QStringLiteral("login-apple"));
    buttons->addWidget(_apple);

    SignInButton::Params google;
    google.background.role = ThemeColor(PaletteRole::surface);
    google.labelColour.role = ThemeColor(PaletteRole::text);
    google.edge = SignInButton::Colour{ThemeColor(PaletteRole::borderStrong), {}};
    google.leading = new GoogleLogo(20);
    _google = new SignInButton(google, _column);
    _google->setObjectName(QStringLiteral("login-google"));
    buttons->addWidget(_google);

    // The copy shares Google's look but also its logo pointer. The leading widget must be replaced
    // before the button is built, since one widget cannot sit in two buttons. Label and handler
    // are set for good here, because refresh() changes only this button's visibility.
    SignInButton::Params reveal = google;
    reveal.label = QStringLiteral("Continuar con email");
    reveal.leading = new IconGlyph(AppIcon(LucideIcons::mail), 20, ThemeColor(PaletteRole::text));
    reveal.onPressed = [this] { _viewModel->revealEmailLogin(); };
    _revealEmail = new SignInButton(reveal, _column);
    _revealEmail->setObjectName(QStringLiteral("login-email"));
    buttons->addWidget(_revealEmail);

    _emailForm = new QWidget(_column);
    auto *form = new QVBoxLayout(_emailForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    // Two routes lead to the same sign-in: Enter in the password field runs the handler made in
    // create(), and the button runs the one set in refresh(). Each checks for a running sign-in on
    // its own, so a change to that rule has to be made in both.
    const LoginEmailFields fields = LoginEmailFields::create(_viewModel, _emailForm, "LoginDesktopLayout.loginWithEmail");
    _email = fields.email;
    _password = fields.password;
    form->addWidget(fields.emailBox);
    form->addWidget(fields.passwordBox);
    SignInButton::Params submit;
    submit.background.role = ThemeColor(PaletteRole::primary);
    submit.labelColour.role = ThemeColor(PaletteRole::onPrimary);
    _submit = new SignInButton(submit, _emailForm);
    _submit->setObjectName(QStringLiteral("login-submit"));
    form->addWidget(_submit);
    buttons->addWidget(_emailForm);
    column->addLayout(buttons);

    column->addWidget(new LockNotice(_column));

    auto *legal = new LoginLegalRow({AppTextStyles::sans(500, 13, 19), AppPalette::current().textMuted,
                                     AppPalette::current().primary, [this] {
        core::spawn(_viewModel->openPrivacyPolicy(), "LoginDesktopLayout.openPrivacyPolicy");
    }}, _column);
    column->addWidget(legal);

    column->addWidget(new Divider(_column));

    // The question and its link keep a space between them on one line, and
    // the link moves to the next line as a whole when the column is narrow.
    const AppTextStyle landingStyle = AppTextStyles::sans(500, 13, 19);
    auto *question = new TextLine(QStringLiteral("¿Todavía no usas Halvora?"), landingStyle, PaletteRole::textMuted);
    question->setMaxLines(1);
    auto *landingLink = new TextLink({QStringLiteral("Conoce cómo funciona"), AppTextStyles::sans(700, 13, 19),
                                      PaletteRole::primary,
                                      [this] { core::spawn(_viewModel->openLanding(), "LoginDesktopLayout.openLanding"); },
                                      true});
    landingLink->setObjectName(QStringLiteral("login-landing"));
    // The gap is as wide as a space in this text style, so the question and the link read as one
    // sentence when they share a line.
    auto *landing = new WrapRow({{question, landingLink}, TextLine::advance(QStringLiteral(" "), landingStyle), 0});
    landing->setObjectName(QStringLiteral("login-landing-row"));
    column->addWidget(landing);

    // Centred by stretches, not by alignment: an aligned item is measured for
    // the whole width of the pane, so beyond the cap its wrapping texts were
    // given the height of fewer lines than they take at 420.
    _column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *columnRow = new QHBoxLayout;
    columnRow->setSpacing(0);
    columnRow->addStretch(1);
    // The weight of 100 against 1 and 1 gives the column nearly all the width until its cap. With
    // 408 between the margins it gets 400 and each stretch 4; with 600 its share of 588 is cut to
    // 420 and the stretches take 90 each.
    columnRow->addWidget(_column, 100);
    columnRow->addStretch(1);
    centre->addLayout(columnRow);
    centre->addStretch(1);
    columnScroll->setContent(outer);
    // The hero's width is fixed, so this pane gets all the rest: 1240 - 660 = 580 in a window of
    // 1240.
    row->addWidget(_columnScroll, 1);

    // The signal reports changes only, so the state at opening needs the direct call that follows.
    // With this layout as the receiver, Qt drops the connection when the layout is destroyed.
    connect(_viewModel, &core::BaseViewModel::changed, this, &LoginDesktopLayout::refresh);
    refresh();
}

// Sets what depends on the width. Stretch factors in the row could not do it, as the hero's share
// is not constant above 1040.
void LoginDesktopLayout::applyHeroWidth()
{
    const double w = heroWidth(width());
    _hero->setFixedWidth(int(std::round(w)));
    // w reaches 640 in a window of 1200, as 560 + 160 / 2. Below that the margins are 40 and the
    // headline 40; from there on they are 64 and 52. Both tests use the unrounded w, so the two
    // switch together.
    const int side = w < 640 ? 40 : 64;
    _heroContent->layout()->setContentsMargins(side, 48, side, 48);
    const double size = w < 640 ? 40 : 52;
    // The other two values follow the size: 40 gives 46 and -0.8, 52 gives 58 and -1.04, the same
    // as in the constructor.
    _headlineTitle->setStyle(AppTextStyles::display(size, size + 6, -0.02 * size));
    // At least as tall as the window.
    _heroContent->setMinimumHeight(height());
}

void LoginDesktopLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyHeroWidth();
}

// Fills the whole layout in the theme's background; the hero has a fixed background of its own and
// does not depend on this one.
void LoginDesktopLayout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}

// Brings the widgets in line with the view model. It reads the full state each time and keeps
// none, so it can run repeatedly and after any kind of change. The text in the fields is not
// touched here: create() has bound it to the model.
void LoginDesktopLayout::refresh()
{
    const bool busy = _viewModel->isBusy();
    const std::optional<QString> error = _viewModel->errorMessage();
    _error->setVisible(error.has_value());
    // The text is emptied as well as hidden, so no old message is left in a line that still holds
    // its space.
    _error->setText(error.value_or(QString()));
    const std::optional<QString> ended = _viewModel->sessionEndedNotice();
    _sessionEnded->setVisible(ended.has_value());
    _sessionEnded->setText(ended.value_or(QString()));
    _appleWaiting->setVisible(_viewModel->waitingForApple());
    _apple->setVisible(_viewModel->showAppleSignIn());
    _google->setVisible(_viewModel->showGoogleSignIn());
    const QString busyLabel = QStringLiteral("Ingresando...");
    _apple->setLabel(busy ? busyLabel : QStringLiteral("Continuar con Apple"));
    // An empty handler while busy keeps this button from starting a second sign-in. It is written
    // out as std::function because the two branches of ?: need a common type, to which the lambda
    // can convert.
    _apple->setOnPressed(busy ? std::function<void()>() : [this] {
        core::spawn(_viewModel->loginWithApple(), "LoginDesktopLayout.loginWithApple");
    });
    _google->setLabel(busy ? busyLabel : QStringLiteral("Continuar con Google"));
    _google->setOnPressed(busy ? std::function<void()>() : [this] {
        core::spawn(_viewModel->loginWithGoogle(), "LoginDesktopLayout.loginWithGoogle");
    });
    _submit->setLabel(busy ? busyLabel : QStringLiteral("Ingresar"));
    _submit->setOnPressed(busy ? std::function<void()>() : [this] {
        core::spawn(_viewModel->loginWithEmail(), "LoginDesktopLayout.loginWithEmail");
    });
    // Read once and used for both, so exactly one of the button and the form is set visible.
    // Neither depends on busy: the form stays in place while its sign-in runs.
    const bool showForm = _viewModel->showEmailLogin();
    _revealEmail->setVisible(!showForm);
    _emailForm->setVisible(showForm);
}
