/*
 * Lays out the recording page for a wide window: a header, a left column with the recording card,
 * notices and privacy box, and a right column with the recap and the live transcript. The
 * constructor builds the widgets, connects refresh() to the model's changed signal, starts loading
 * the patient context and draws once. refresh() then copies the model's state into the widgets,
 * while buttons, links and keys call back into the model. The transcript's height is worked out by
 * hand in fitTranscript(), which has to run again whenever the turns or the width change.
 */
#include "ui/views/recording/session_recording/session_recording_desktop.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "models/recording/audio_place.h"
#include "services/shell/desktop_window_service.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/recording/session_recording/recording_parts.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/key_hint.h"
#include "ui/widgets/common/screen_keys.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/notes/transcript_chat.h"
#include "ui/widgets/recording/desktop_waveform.h"
#include "ui/widgets/recording/thin_progress_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A round dot in a palette colour.
class Dot final : public QWidget
{
public:
    // The fixed square size is what makes the ellipse in paintEvent() a circle.
    Dot(int size, QWidget *parent) : QWidget(parent) { setFixedSize(size, size); }
    void setColor(ThemeColor color)
    {
        // refresh() sets the colour on each change of the model; an equal colour returns early and
        // causes no repaint.
        if (color == _color)
            return;
        _color = color;
        update();
    }
    ThemeColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color.resolve());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    ThemeColor _color = PaletteRole::record;
};

// A tinted box with rounded corners around a layout.
class TintBox final : public QWidget
{
public:
    // Keeps the palette role and not a colour, so that each paint resolves it against the current
    // theme.
    TintBox(PaletteRole tint, QWidget *parent) : QWidget(parent), _tint(tint) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(box, ThemeColor(_tint).resolve());
    }

private:
    PaletteRole _tint;
};

// An icon in a fixed 18 px square, used beside the privacy text and the recap title. The size
// given to paint() matches the square, so the icon fills it.
class IconMark final : public QWidget
{
public:
    IconMark(AppIcon icon, PaletteRole color, QWidget *parent) : QWidget(parent), _icon(icon), _color(color)
    {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        _icon.paint(painter, QRectF(rect()), 18, ThemeColor(_color).resolve());
    }

private:
    AppIcon _icon;
    PaletteRole _color;
};

// Rounds to a whole number: 2.0 reads "Velocidad 2x". A speed between whole numbers would be shown
// as its rounded value, so this suits only the 1 and 2 that the toggle sets.
QString speedText(double speed)
{
    return QStringLiteral("Velocidad ") + QString::number(qRound(speed)) + QStringLiteral("x");
}

AppTextStyle clockStyle()
{
    return AppTextStyles::display(96, 100, -2.88);
}

} // namespace

// The model is borrowed and used without a null check, both here and in the handlers, so it must
// be given and must outlive the page. Several containers below are made without a parent and
// handed later to the card, the columns or the page.
SessionRecordingDesktop::SessionRecordingDesktop(SessionRecordingViewModel *model, QWidget *parent)
    : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("session-recording-desktop"));
    setAccessibleName(QStringLiteral("Grabación de la sesión"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Header: eyebrow, patient, and the way into the mini window.
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    _eyebrow = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted, header);
    _eyebrow->setObjectName(QStringLiteral("recording-eyebrow"));
    titles->addWidget(_eyebrow);
    _title = new TextLine(QString(), AppTextStyles::displayLg(), PaletteRole::text, header);
    _title->setObjectName(QStringLiteral("recording-patient"));
    _title->setHeading(true);
    titles->addWidget(_title);
    headerRow->addLayout(titles, 1);
    // Asked once, while building. Where the window cannot be controlled there is no mini button,
    // and the later code tests _miniButton and _miniLine before it uses them.
    if (_model->canControlWindow()) {
        AppButton::Params mini;
        mini.label = QStringLiteral("Minimizar");
        mini.icon = LucideIcons::minimize2;
        mini.variant = AppButtonVariant::secondary;
        mini.size = AppButtonSize::small;
        _miniButton = new AppButton(mini, header);
        _miniButton->setObjectName(QStringLiteral("recording-enter-mini"));
        headerRow->addWidget(_miniButton, 0, Qt::AlignTop);
    }

    // Left column.
    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(16);

    auto *cardBody = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(18);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    // Stored through a more general pointer, because Dot is known only in this file; refresh()
    // casts it back. Anything else put in this field would break that cast.
    _statusDot = new Dot(12, cardBody);
    _statusDot->setObjectName(QStringLiteral("recording-status-dot"));
    statusRow->addWidget(_statusDot, 0, Qt::AlignVCenter);
    _status = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::record, cardBody);
    _status->setObjectName(QStringLiteral("recording-status"));
    statusRow->addWidget(_status, 0, Qt::AlignVCenter);
    _source = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, cardBody);
    _source->setObjectName(QStringLiteral("recording-source"));
    _source->setMaxLines(1);
    _source->setElide(true);
    _source->setAlignment(Qt::AlignRight);
    // The stretch gives the source all the width left over, and with right alignment its text ends
    // next to the change link. A long file name is elided and does not widen the card.
    statusRow->addWidget(_source, 1, Qt::AlignVCenter);
    TextLink::Params change;
    change.text = QStringLiteral("Cambiar");
    change.style = AppTextStyles::meta();
    change.color = PaletteRole::primary;
    // Set once and never taken away. For a file recording, where there is no source to switch,
    // refresh() hides the link instead.
    change.onPressed = [this] { _model->toggleCaptureSystemAudio(); };
    _change = new TextLink(change, cardBody);
    _change->setObjectName(QStringLiteral("recording-source-change"));
    statusRow->addWidget(_change, 0, Qt::AlignVCenter);
    cardColumn->addLayout(statusRow);

    _elapsed = new TextLine(QString(), clockStyle(), PaletteRole::text, cardBody);
    _elapsed->setObjectName(QStringLiteral("recording-elapsed"));
    _elapsed->setAlignment(Qt::AlignHCenter);
    _elapsed->setMaxLines(1);
    cardColumn->addWidget(_elapsed);

    _fileBox = new QWidget(cardBody);
    auto *fileColumn = new QVBoxLayout(_fileBox);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    fileColumn->setSpacing(10);
    _fileProgress = new ThinProgressBar(6, PaletteRole::record, PaletteRole::border, _fileBox);
    _fileProgress->setObjectName(QStringLiteral("recording-file-progress"));
    fileColumn->addWidget(_fileProgress);
    // A row of its own inside the file box, so that the speed controls can be hidden while the
    // progress bar stays.
    _speedRow = new QWidget(_fileBox);
    auto *speedLayout = new QHBoxLayout(_speedRow);
    speedLayout->setContentsMargins(0, 0, 0, 0);
    speedLayout->setSpacing(10);
    speedLayout->addStretch();
    _speedText = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted, _speedRow);
    _speedText->setObjectName(QStringLiteral("recording-speed"));
    speedLayout->addWidget(_speedText, 0, Qt::AlignVCenter);
    AppButton::Params speed;
    speed.label = QStringLiteral("2x");
    speed.variant = AppButtonVariant::secondary;
    speed.height = 32;
    _speedButton = new AppButton(speed, _speedRow);
    _speedButton->setObjectName(QStringLiteral("recording-speed-toggle"));
    speedLayout->addWidget(_speedButton);
    speedLayout->addStretch();
    fileColumn->addWidget(_speedRow);
    cardColumn->addWidget(_fileBox);

    // Only the levels, the paused flag and the opacity change later. refresh() starts from a copy
    // of these parameters, so the sizes given here stay in force.
    _waveform = new DesktopWaveform({{}, false, 64, 5, 5, 4, std::nullopt, 1.0}, cardBody);
    _waveform->setObjectName(QStringLiteral("recording-waveform"));
    cardColumn->addWidget(_waveform, 0, Qt::AlignHCenter);

    auto *sentRow = new QHBoxLayout;
    sentRow->setSpacing(6);
    sentRow->addStretch();
    _minutesMark = new MinutesMark(cardBody);
    sentRow->addWidget(_minutesMark, 0, Qt::AlignVCenter);
    _minutesSent = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::primary, cardBody);
    _minutesSent->setObjectName(QStringLiteral("recording-minutes-sent"));
    sentRow->addWidget(_minutesSent, 0, Qt::AlignVCenter);
    sentRow->addStretch();
    cardColumn->addLayout(sentRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    AppButton::Params pause;
    pause.label = QStringLiteral("Pausar");
    pause.icon = LucideIcons::pause;
    pause.variant = AppButtonVariant::secondary;
    pause.height = 52;
    _pause = new AppButton(pause, cardBody);
    _pause->setObjectName(QStringLiteral("recording-pause"));
    buttons->addWidget(_pause);
    AppButton::Params finish;
    finish.label = QStringLiteral("Finalizar sesión");
    finish.icon = LucideIcons::circleStop;
    finish.variant = AppButtonVariant::record;
    finish.height = 52;
    _finish = new AppButton(finish, cardBody);
    _finish->setObjectName(QStringLiteral("recording-finish"));
    // Marked in the same way as the minimize button of the compact page; the enter-mini button of
    // this page is not marked.
    core::FocusKeeper::markOnlyByHand(_finish);
    buttons->addWidget(_finish);
    buttons->addStretch();
    cardColumn->addLayout(buttons);

    auto *hints = new QHBoxLayout;
    hints->setSpacing(16);
    hints->addStretch();
    // The label is only the starting one; refresh() switches it between pausing and resuming. The
    // finish hint after it keeps its text.
    _spaceHint = new KeyHint({{QStringLiteral("Espacio")}, QStringLiteral("pausar")}, cardBody);
    _spaceHint->setObjectName(QStringLiteral("recording-hint-space"));
    hints->addWidget(_spaceHint);
    auto *enterHint = new KeyHint(KeyHint::primary(QStringLiteral("Enter"), QStringLiteral("finalizar")), cardBody);
    enterHint->setObjectName(QStringLiteral("recording-hint-finish"));
    hints->addWidget(enterHint);
    hints->addStretch();
    cardColumn->addLayout(hints);

    AppCard::Params card;
    card.child = cardBody;
    card.padding = QMargins(32, 32, 32, 32);
    auto *recordingCard = new AppCard(card);
    recordingCard->setObjectName(QStringLiteral("recording-card"));
    // Only the recording card goes under the skeleton. The notices, the privacy box and the right
    // column stay visible while capture is being set up.
    _skeleton = new AppSkeleton({false, recordingCard}, left);
    _skeleton->setObjectName(QStringLiteral("recording-skeleton"));
    leftColumn->addWidget(_skeleton);

    // Stands outside the card, so a notice about audio that is not being stored is not covered by
    // the skeleton.
    _storeNotice = new RecordingNotice(QStringLiteral("recording-store-notice"), RecordingNotice::Tone::danger, left);
    leftColumn->addWidget(_storeNotice);
    _uploadNotice = new RecordingNotice(QStringLiteral("recording-upload-notice"), RecordingNotice::Tone::warning, left);
    leftColumn->addWidget(_uploadNotice);
    _slowBanner = new SlowConnectionBanner(left);
    leftColumn->addWidget(_slowBanner);
    _error = new TextLine(QString(), AppTextStyles::body(), PaletteRole::danger, left);
    _error->setObjectName(QStringLiteral("recording-error"));
    leftColumn->addWidget(_error);

    auto *privacy = new TintBox(PaletteRole::primarySoft, left);
    privacy->setObjectName(QStringLiteral("recording-privacy"));
    auto *privacyRow = new QHBoxLayout(privacy);
    privacyRow->setContentsMargins(16, 14, 16, 14);
    privacyRow->setSpacing(12);
    // Aligned to the top, because the text beside it can grow to three parts: the privacy line,
    // the mini window line and the key notice.
    privacyRow->addWidget(new IconMark(LucideIcons::shieldCheck, PaletteRole::primary, privacy), 0, Qt::AlignTop);
    auto *privacyText = new QVBoxLayout;
    privacyText->setSpacing(2);
    _privacyLine = new TextLine(AudioPlaceTexts::privacyLine(true), AppTextStyles::body(), PaletteRole::text, privacy);
    _privacyLine->setObjectName(QStringLiteral("recording-privacy-text"));
    privacyText->addWidget(_privacyLine);
    // Tied to the mini button, so the page offers the mini window in the text only where the
    // header offers it too.
    if (_miniButton) {
        _miniLine = new QWidget(privacy);
        _miniLine->setObjectName(QStringLiteral("recording-mini-line"));
        auto *miniRow = new QHBoxLayout(_miniLine);
        miniRow->setContentsMargins(0, 0, 0, 0);
        // The sentence is made of three widgets: the text, the link and the full stop. With no
        // spacing between them they read as one line, and the space before the link is the one at
        // the end of the first text.
        miniRow->setSpacing(0);
        miniRow->addWidget(new TextLine(QStringLiteral("Puedes minimizar Halvora: la grabación sigue en la "),
                                        AppTextStyles::body(), PaletteRole::text, privacy));
        TextLink::Params link;
        link.text = QStringLiteral("mini ventana");
        link.style = AppTextStyles::body();
        link.color = PaletteRole::primary;
        // Does the same as the header's mini button. The button loses its handler while finishing,
        // but this link keeps its own, so refresh() hides the whole line at that time.
        link.onPressed = [this] { core::spawn(_model->enterMiniWindow(), "SessionRecordingDesktop.mini"); };
        auto *miniLink = new TextLink(link, privacy);
        miniLink->setObjectName(QStringLiteral("recording-mini-link"));
        miniRow->addWidget(miniLink);
        miniRow->addWidget(new TextLine(QStringLiteral("."), AppTextStyles::body(), PaletteRole::text, privacy));
        miniRow->addStretch();
        privacyText->addWidget(_miniLine);
    }
    // The warning about a computer without a keyring follows the privacy
    // paragraph whole, as its own line in the caption style.
    _keyNotice = new TextLine(SessionRecordingViewModel::audioKeyNoticeText(), AppTextStyles::caption(),
                              PaletteRole::textMuted, privacy);
    _keyNotice->setObjectName(QStringLiteral("recording-key-notice"));
    // Hidden until refresh() finds a key notice in the model; the text itself does not change.
    _keyNotice->hide();
    privacyText->addWidget(_keyNotice);
    privacyRow->addLayout(privacyText, 1);
    leftColumn->addWidget(privacy);
    leftColumn->addStretch(1);

    // Right column.
    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(16);
    // Shown only when the model has a summary of the last session; without one refresh() hides the
    // box and the transcript card moves up.
    _repaso = new TintBox(PaletteRole::aiSoft, right);
    _repaso->setObjectName(QStringLiteral("recording-repaso"));
    auto *repasoColumn = new QVBoxLayout(_repaso);
    repasoColumn->setContentsMargins(16, 14, 16, 16);
    repasoColumn->setSpacing(8);
    auto *repasoTitle = new QHBoxLayout;
    repasoTitle->setSpacing(8);
    repasoTitle->addWidget(new IconMark(LucideIcons::sparkles, PaletteRole::ai, _repaso));
    repasoTitle->addWidget(new TextLine(QStringLiteral("Repaso"), AppTextStyles::titleSm(), PaletteRole::text, _repaso),
                           1);
    repasoColumn->addLayout(repasoTitle);
    _repasoText = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text, _repaso);
    _repasoText->setObjectName(QStringLiteral("recording-repaso-text"));
    repasoColumn->addWidget(_repasoText);
    rightColumn->addWidget(_repaso);

    auto *transcriptBody = new QWidget;
    auto *transcriptColumn = new QVBoxLayout(transcriptBody);
    transcriptColumn->setContentsMargins(0, 0, 0, 0);
    transcriptColumn->setSpacing(12);
    transcriptColumn->addWidget(new TextLine(QStringLiteral("Transcripción en vivo"), AppTextStyles::titleSm(),
                                             PaletteRole::text, transcriptBody));
    auto *scroll = new BottomAnchoredScroll(transcriptBody);
    scroll->setObjectName(QStringLiteral("recording-transcript-scroll"));
    TranscriptChat::Params chat;
    chat.estilo = TranscriptChatStyle::rows;
    chat.alineacion = 0.12;
    // Created without a parent and placed in the scroll area two lines below. fitTranscript()
    // measures this widget, not the scroll area, to learn how much height the turns need.
    _chat = new TranscriptChat(chat);
    _chat->setObjectName(QStringLiteral("recording-transcript"));
    scroll->setWidget(_chat);
    _chatScroll = scroll;
    // Added without a stretch, since fitTranscript() sets the minimum, maximum and preferred
    // height itself.
    transcriptColumn->addWidget(scroll);
    _transcriptEmpty = new TextLine(
        QStringLiteral("Terapeuta y paciente se muestran acá, a medida que se transcribe cada minuto."),
        AppTextStyles::body(), PaletteRole::textMuted, transcriptBody);
    _transcriptEmpty->setObjectName(QStringLiteral("recording-transcript-empty"));
    // Sits in the column next to the scroll area and takes its place while there are no turns;
    // refresh() shows one of the two.
    transcriptColumn->addWidget(_transcriptEmpty);
    // Placed outside the scroll area, below it, so that it stays in view while the therapist
    // scrolls back through the turns.
    _transcribing = new TranscribingBubble(false, transcriptBody);
    transcriptColumn->addWidget(_transcribing);
    AppCard::Params transcriptCard;
    transcriptCard.child = transcriptBody;
    transcriptCard.padding = QMargins(20, 20, 20, 20);
    auto *liveCard = new AppCard(transcriptCard, right);
    liveCard->setObjectName(QStringLiteral("recording-live-transcript"));
    rightColumn->addWidget(liveCard);
    rightColumn->addStretch(1);

    DesktopColumns::Params columns;
    columns.first = left;
    columns.second = right;
    columns.firstFlex = 9;
    columns.secondFlex = 5;
    // With the gap, the two minimum widths add up to 480 + 24 + 300 = 804, which is what both
    // columns need to stand side by side without going below them.
    columns.firstMinWidth = 480;
    columns.secondMinWidth = 300;
    columns.gap = 24;
    _columns = new DesktopColumns(columns);
    _columns->setObjectName(QStringLiteral("recording-columns"));

    DesktopPage::Params page;
    // The page receives the header and the columns here, which is why both were created without a
    // parent.
    page.header = header;
    page.children = {_columns};
    page.spacing = 24;
    auto *desktopPage = new DesktopPage(page, this);
    outer->addWidget(desktopPage);

    // Keys: the same guarded actions as the buttons, from anywhere in the
    // window while the page shows (a sidebar control clicked during the
    // recording keeps the focus, and Space must still pause).
    auto *keys = new ScreenKeys(this);
    // Both keys go through the guarded actions, so pressing them at a moment when the button has
    // no handler does nothing.
    keys->add({QKeySequence(Qt::Key_Space)}, [this] { togglePauseAction(); });
    keys->add({QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Return))}, [this] { finishAction(); });

    // Connected before the load starts, so that a change announced while the patient context loads
    // reaches refresh(). The first draw does not wait for the load; what arrives later comes in
    // through the signal.
    connect(_model, &core::BaseViewModel::changed, this, &SessionRecordingDesktop::refresh);
    core::spawn(_model->loadPatientContext(), "SessionRecordingDesktop.loadPatientContext");
    refresh();
}

void SessionRecordingDesktop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The fits made while the page was being built used widths from before the layout ran, so the
    // height is worked out again once the page shows.
    fitTranscript();
}

void SessionRecordingDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Another width wraps the turns differently and so changes the height they need.
    fitTranscript();
}

void SessionRecordingDesktop::fitTranscript()
{
    // As tall as the turns need, at most 440; it scrolls beyond that, and on
    // a low window it gives up height (down to a few turns) rather than push
    // the "transcribing" bubble over the turns.
    const int width = std::max(_chatScroll->width(), 240);
    // Turns that need 600 get the maximum and scroll; turns that need 120 get just 120. The width
    // is taken as at least 240, because before the first layout it can be tiny and would wrap the
    // text into a very tall column. heightForWidth() gives -1 for a widget without such a height,
    // which the inner max turns into 0.
    const int wanted = std::min(kTranscriptMaxHeight, std::max(_chat->heightForWidth(width), 0));
    // The minimum never exceeds the wanted height. A transcript shorter than the usual minimum
    // gets both limits equal, so it neither leaves a gap nor shrinks.
    const int least = std::min(wanted, kTranscriptMinHeight);
    // Changing the limits asks for a new layout, which can resize things and lead back here.
    // Writing them only when they differ lets that settle, and spares a layout when nothing
    // changed.
    if (_chatScroll->maximumHeight() != wanted || _chatScroll->minimumHeight() != least) {
        _chatScroll->setMinimumHeight(least);
        _chatScroll->setMaximumHeight(wanted);
        _chatScroll->setPreferredHeight(wanted);
    }
}

void SessionRecordingDesktop::togglePauseAction()
{
    // The same test that refresh() uses to give the pause button its handler, so Space and the
    // button agree. The compact page accepts one more case, in its own version of this method.
    if (_model->canTogglePause())
        core::spawn(_model->togglePause(), "SessionRecordingDesktop.togglePause");
}

void SessionRecordingDesktop::finishAction()
{
    // Checked at the moment of the press, because Ctrl+Enter does not depend on the button's
    // handler.
    if (_model->canFinish())
        core::spawn(_model->finishSession(), "SessionRecordingDesktop.finish");
}

// Runs on each change of the model and writes the whole page, whatever changed. The parts that
// cost more compare first: the dot's colour, the Space hint and the transcript.
void SessionRecordingDesktop::refresh()
{
    SessionRecordingViewModel &m = *_model;
    _eyebrow->setText(m.desktopEyebrow());
    _title->setText(m.patientName());
    // While the session is finishing the button stays in place but loses its handler, so the mini
    // window cannot be entered from it.
    if (_miniButton) {
        if (m.isFinishing())
            _miniButton->setOnPressed({});
        else
            _miniButton->setOnPressed(
                [this] { core::spawn(_model->enterMiniWindow(), "SessionRecordingDesktop.mini"); });
    }
    _skeleton->setLoading(m.showCaptureSkeleton());

    // One colour for both the dot and the words, so they cannot disagree: the warning colour while
    // paused, the record colour otherwise.
    const ThemeColor statusColor = m.isPaused() ? PaletteRole::warning : PaletteRole::record;
    // Valid because the constructor puts a Dot in this field and nothing here replaces it.
    static_cast<Dot *>(_statusDot)->setColor(statusColor);
    _status->setColor(statusColor);
    // The label comes in sentence form and is put in capitals here to suit the overline style. The
    // compact page asks the model for another label and shows it as it comes.
    _status->setText(m.liveStatusLabel().toUpper());
    if (m.esArchivo()) {
        _source->setText(m.fileLabel());
        _change->setVisible(false);
    } else {
        // The trailing separator leads over to the change link, so the two widgets read as one
        // phrase. For a file the link is hidden, and the name stands without the separator.
        _source->setText(m.captureModeLabel() + QStringLiteral(" · "));
        _change->setVisible(true);
    }
    _elapsed->setText(SessionRecordingViewModel::formatClock(m.elapsedMs()));

    _fileBox->setVisible(m.esArchivo());
    if (m.esArchivo()) {
        // A progress that is not known yet shows as an empty bar.
        _fileProgress->setValue(m.audioProgress().value_or(0));
        _speedRow->setVisible(!m.procesarInmediato());
        _speedText->setText(speedText(m.speed()));
        // Compared with a tolerance because the speed is a double. At 1.0 the button offers "2x"
        // and sets 2.0; after the next refresh it offers "1x" and sets 1.0, while the text beside
        // it shows the current speed.
        const bool normal = qFuzzyCompare(m.speed(), 1.0);
        _speedButton->setLabel(normal ? QStringLiteral("2x") : QStringLiteral("1x"));
        // Captures the flag by value, so the press matches the label drawn with it; both are
        // renewed at each refresh.
        _speedButton->setOnPressed([this, normal] {
            core::spawn(_model->setSpeed(normal ? 2.0 : 1.0), "SessionRecordingDesktop.setSpeed");
        });
    }
    _waveform->setVisible(!m.esArchivo());
    if (!m.esArchivo()) {
        // Takes a copy of the current parameters, changes the three that move and hands it back,
        // which keeps the sizes from the constructor.
        DesktopWaveform::Params wave = _waveform->params();
        wave.levels = m.levels();
        wave.paused = m.isPaused();
        // Dims the bars while the microphone is warming up, when the levels do not yet stand for
        // speech.
        wave.opacity = m.micWarming() ? 0.35 : 1.0;
        _waveform->setParams(wave);
    }
    _minutesSent->setText(m.minutesSentLabel());

    _pause->setVisible(!m.procesarInmediato());
    // The key hint goes together with the button, so the page does not announce a key for an
    // action it does not offer.
    _spaceHint->setVisible(!m.procesarInmediato());
    // The hint says what Space does now, as the button beside it does.
    const QString spaceAction = m.isPaused() ? QStringLiteral("reanudar") : QStringLiteral("pausar");
    // The clock alone brings many refreshes a minute, so the hint is set up again only when its
    // word changes.
    if (_spaceHint->params().label != spaceAction)
        _spaceHint->setParams({{QStringLiteral("Espacio")}, spaceAction});
    _pause->setLabel(m.isPaused() ? QStringLiteral("Reanudar") : QStringLiteral("Pausar"));
    _pause->setIcon(m.isPaused() ? AppIcon(LucideIcons::play) : AppIcon(LucideIcons::pause));
    // Uses the same test as togglePauseAction(); if one changes, the other has to follow.
    if (m.canTogglePause())
        _pause->setOnPressed([this] { togglePauseAction(); });
    else
        _pause->setOnPressed({});
    _finish->setLabel(m.isFinishing() ? QStringLiteral("Finalizando...") : QStringLiteral("Finalizar sesión"));
    if (m.canFinish())
        _finish->setOnPressed([this] { finishAction(); });
    else
        _finish->setOnPressed({});

    _minutesMark->setProgress(m.minutesProgress());
    // The function asks whether the audio is on disk, while the model says whether storing fails,
    // hence the negation.
    _privacyLine->setText(AudioPlaceTexts::privacyLine(!m.storeFailing()));
    // Once the recording finishes or has ended nothing goes on in a mini window.
    if (_miniLine)
        _miniLine->setVisible(!m.isFinishing() && !m.recordingEnded());
    _storeNotice->setContent(m.storeNotice());
    // The retry action is passed only when the model can retry; otherwise an empty function goes
    // in. Both branches are spelled as std::function so that the conditional operator has one
    // type.
    _uploadNotice->setContent(m.uploadTroubleNotice(),
                              m.canRetryUploads() ? std::function<void()>([this] { _model->retryUploads(); })
                                                  : std::function<void()>());
    _slowBanner->setVisible(m.showSlowConnectionBanner());
    // Errors that mention manifest.json are not shown here, as on the compact page. When the flag
    // is true an error is present, so reading its value below is valid.
    const bool errorShown = m.error() && !m.error()->contains(QLatin1String("manifest.json"));
    _error->setVisible(errorShown);
    _error->setText(errorShown ? *m.error() : QString());
    _keyNotice->setVisible(m.audioKeyNotice().has_value());

    _repaso->setVisible(m.lastSessionSummary().has_value());
    // Without a summary the old text stays in the widget, which does no harm because its box has
    // just been hidden.
    if (m.lastSessionSummary())
        _repasoText->setText(*m.lastSessionSummary());

    // The turns are fetched and compared only when the revision has moved, since most refreshes
    // come from the clock or the levels and leave the transcript as it was.
    if (_shownRevision != m.transcriptRevision()) {
        _shownRevision = m.transcriptRevision();
        const QList<models::TurnoDto> turnos = m.liveTurnos();
        if (turnos != _chat->params().turnos) {
            TranscriptChat::Params chat = _chat->params();
            chat.turnos = turnos;
            _chat->setParams(chat);
        }
        // Decided by the turns just read, and outside the comparison above, so the first pass sets
        // the right one visible even when the list is empty and equal to the chat's own.
        _chatScroll->setVisible(!turnos.isEmpty());
        _transcriptEmpty->setVisible(turnos.isEmpty());
        // Comes after the chat has its new turns, because the height is measured from them.
        fitTranscript();
    }
    const std::optional<QString> bubble =
        m.transcribingBubbleText(SessionRecordingViewModel::BubbleWording::desktop);
    // Without a text the bubble is hidden and keeps its old content; the progress and the still
    // flag are read only along with a text.
    _transcribing->setVisible(bubble.has_value());
    if (bubble)
        _transcribing->setContent(*bubble, m.transcribingMinuteProgress(), m.transcribingBubbleStill());
}
