/*
 * Checks, in a real window, that the app's dialogs and notice sheet are registered by type, open
 * through their services, lay out as expected and give the right answer when closed. A test
 * registers the builders, asks a service to show a type with a request, finds the widgets by
 * object name and operates them, then waits until the started call is done and reads its answer.
 * The services live in the global locator and draw on the host of the window held by the test
 * class, so init() must build both before a test body runs. One test skips the services and builds
 * InfoAlertDialog directly.
 */
#include "app/bottom_sheet_ui.h"
#include "app/dialog_ui.h"
#include "core/bottom_sheet_service.h"
#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "ui/bottom_sheets/bottom_sheet_type.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/dialogs/info_alert_dialog.h"
#include "ui/dialogs/transcript_dialog_data.h"
#include "ui/widgets/common/text_line.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/button_look.h"

#include "support/geometry_check.h"
#include "support/overlay_window.h"
#include "support/run_sync.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "ui/widgets/common/app_button.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using testing_support::OverlayWindow;
using testing_support::spinUntil;
using testing_support::start;

namespace {
// Each string has two uses: it is the exact text toString() must return for the type, and the
// message printed when that type has no builder. A new dialog type needs a row here to be covered
// by the registration test.
const QList<std::pair<DialogType, const char *>> kDialogTypes = {
    {DialogType::infoAlert, "DialogType.infoAlert"},
    {DialogType::patientName, "DialogType.patientName"},
    {DialogType::transcriptExcerpt, "DialogType.transcriptExcerpt"},
    {DialogType::startSession, "DialogType.startSession"},
    {DialogType::transcriptQuotePicker, "DialogType.transcriptQuotePicker"},
    {DialogType::installApp, "DialogType.installApp"},
    {DialogType::consentWarning, "DialogType.consentWarning"},
    {DialogType::inviteLinkInfo, "DialogType.inviteLinkInfo"},
    {DialogType::uploadingChunks, "DialogType.uploadingChunks"},
    {DialogType::cancelSeries, "DialogType.cancelSeries"},
    {DialogType::searchPalette, "DialogType.searchPalette"},
};

// Paragraphs are joined by an empty line, so the text has at least 2n - 1 lines before any
// wrapping: longText(12) gives 23 and longText(40) gives 79. The number in each paragraph keeps
// them distinct.
QString longText(int paragraphs)
{
    QStringList lines;
    for (int i = 1; i <= paragraphs; ++i)
        lines << QStringLiteral("Respuesta %1: dormir mal desde hace semanas, sobre todo antes de los exámenes.").arg(i);
    return lines.join(QStringLiteral("\n\n"));
}

// Looks through the descendants of each top-level window for the frame, then inside that frame for
// a T with the given object name. The search ends at the first frame found, so null means either
// that no such frame is open or that it holds no T of that name. Going through the frame keeps
// equal names in another overlay from being picked up.
template<class T>
T *inFrame(const QString &frame, const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (QWidget *f = top->findChild<QWidget *>(frame))
            return f->findChild<T *>(name);
    return nullptr;
}
} // namespace

// Qt Test runs init() before and cleanup() after every test function, and for every row of a
// data-driven one, so no open overlay or registered builder carries over to the next.
class TestDialogUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<OverlayWindow> _window;

private slots:
    void init()
    {
        // The window comes first because both services are constructed with its host. They are new
        // objects with no app builders yet, which is why the tests that open an overlay call
        // setupDialogUi() or setupBottomSheetUi() themselves.
        _window = std::make_unique<OverlayWindow>(QSize(600, 800));
        core::locator().reset();
        core::locator().replace<core::DialogService>(new core::DialogService(_window->host));
        core::locator().replace<core::BottomSheetService>(new core::BottomSheetService(_window->host));
    }

    void cleanup()
    {
        // Destroys the window, and any overlay a test left open in it, while the services are
        // still registered. The locator is emptied only afterwards.
        _window.reset();
        core::locator().reset();
    }

    void theElevenDialogsAreRegisteredByTypeBesideEarlierOnes()
    {
        auto &dialogs = core::locator().get<core::DialogService>();
        const core::DialogBuilder earlier = [](const core::DialogRequest &, core::DialogCompleter) -> QWidget * {
            return nullptr;
        };
        // 99 is an id outside the table above, registered before the app's own setup runs. Finding
        // it again afterwards shows that setupDialogUi() adds to the builders already there
        // instead of replacing them.
        dialogs.registerCustomDialogBuilders({{99, earlier}});
        setupDialogUi();
        for (const auto &[type, name] : kDialogTypes) {
            QVERIFY2(dialogs.hasBuilder(int(type)), name);
            QCOMPARE(toString(type), QString::fromLatin1(name));
        }
        QVERIFY(dialogs.hasBuilder(99));
        // The id right after searchPalette must stay free, so hasBuilder() is also seen to answer
        // false and the checks above mean something.
        QVERIFY(!dialogs.hasBuilder(int(DialogType::searchPalette) + 1));

        setupBottomSheetUi();
        QVERIFY(core::locator().get<core::BottomSheetService>().hasBuilder(int(BottomSheetType::notice)));
        QCOMPARE(toString(BottomSheetType::notice), QStringLiteral("BottomSheetType.notice"));
    }

    void theInfoAlertAnswersConfirmedFromItsButton()
    {
        setupDialogUi();
        core::DialogRequest request;
        request.title = QStringLiteral("Nota lista");
        request.description = QStringLiteral("La nota de la sesión ya está disponible.");
        // The frame that holds an open dialog is named "dialog-" plus the number of its type,
        // which is how the test finds it again.
        auto answer = start(core::locator().get<core::DialogService>().showCustomDialog(int(DialogType::infoAlert), request));
        const QString frame = QStringLiteral("dialog-%1").arg(int(DialogType::infoAlert));
        QCOMPARE(inFrame<QLabel>(frame, "info-alert-title")->text(), request.title);
        QCOMPARE(inFrame<QLabel>(frame, "info-alert-description")->text(), request.description);
        QCOMPARE(inFrame<QLabel>(frame, "info-alert-badge")->size(), QSize(60, 60));
        auto *button = inFrame<QPushButton>(frame, "info-alert-confirm");
        QCOMPARE(button->text(), QStringLiteral("Entendido"));
        QCOMPARE(button->height(), 50);
        QTest::mouseClick(button, Qt::LeftButton);
        // The answer is awaited, as it need not be there as soon as the click returns. It has two
        // layers: value holds the result of the call, and that result is itself optional, empty
        // when the overlay was dismissed without a response.
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(answer->value->has_value());
        QCOMPARE((*answer->value)->confirmed, true);
    }

    // Searching the transcript for words no turn holds: the field stays
    // where the person is typing, the empty line sits right under it and
    // "Cerrar" keeps its place at the foot.
    void theQuotePickerFieldKeepsItsPlaceWithoutMatches()
    {
        setupDialogUi();
        TranscriptQuotePickerData data;
        // Odd turns get role 1 and the question, even turns role 2 and the sentence with "triste",
        // so that word matches three of the six turns. Times do not overlap: turn 1 runs from 6000
        // to 10000 ms and turn 2 starts at 12000.
        for (int orden = 1; orden <= 6; ++orden) {
            models::TurnoDto::Fields f;
            f.orden = orden;
            f.rol = models::RolTurno(orden % 2 ? 1 : 2);
            f.texto = orden % 2 ? QStringLiteral("¿Cómo dormiste esta semana?")
                                : QStringLiteral("Me siento triste, pero dormí un poco mejor.");
            f.inicioMs = orden * 6000;
            f.finMs = f.inicioMs + 4000;
            data.turnos.append(models::TurnoDto(f));
        }
        core::DialogRequest request;
        request.data = QVariant::fromValue(data);
        auto picker = start(core::locator().get<core::DialogService>().showCustomDialog(
            int(DialogType::transcriptQuotePicker), request));
        const QString frame = QStringLiteral("dialog-%1").arg(int(DialogType::transcriptQuotePicker));
        QVERIFY(spinUntil([&] { return inFrame<QLineEdit>(frame, "quote-search") != nullptr; }));
        auto *search = inFrame<QLineEdit>(frame, "quote-search");
        auto *empty = inFrame<TextLine>(frame, "quote-picker-empty");
        auto *close = inFrame<AppButton>(frame, "quote-picker-close");
        QWidget *window = _window->window.get();
        // Positions are mapped to the window because the field, the empty line and the button may
        // have different parents, and their own coordinates could not be compared.
        const auto where = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
        // One pass of the event loop may not be enough, since a layout change can post further
        // events. Six rounds with a short wait let the geometry come to rest before it is
        // measured.
        const auto settle = [] {
            for (int i = 0; i < 6; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(5);
            }
        };
        settle();
        // Taken with the full list showing, these two rectangles are the reference for every
        // search below.
        const QRect field = where(search);
        const QRect foot = where(close);
        QVERIFY(!empty->isVisible());

        // No match, then a match, then no match again: the empty line has to appear, go away and
        // come back, with field and button unmoved each time.
        for (const QString &typed : {QStringLiteral("zzz"), QStringLiteral("triste"), QStringLiteral("nada de esto")}) {
            search->setText(typed);
            settle();
            QCOMPARE(where(search), field);
            QCOMPARE(where(close), foot);
            const bool none = typed != QStringLiteral("triste");
            QCOMPARE(empty->isVisible(), none);
            if (none) {
                QCOMPARE(empty->text(), QStringLiteral("Ningún mensaje coincide."));
                const QRect line = where(empty);
                // QRect::bottom() is the last row inside the rectangle, so a line touching the
                // field is 1 below it. With the field's bottom at 139, tops from 140 to 155 pass.
                QVERIFY2(line.top() > field.bottom() && line.top() - field.bottom() <= 16,
                         qPrintable(QStringLiteral("%1 below the field").arg(line.top() - field.bottom())));
                // The line must be exactly as tall as its text needs at this width. If it were
                // stretched to fill the space the list left, its text could drift away from the
                // field even with its top in place.
                QCOMPARE(line.height(), empty->hasHeightForWidth() ? empty->heightForWidth(line.width())
                                                                   : empty->sizeHint().height());
            }
            QVERIFY_GEOMETRY(window);
        }
        close->tap();
        QVERIFY(spinUntil([&] { return picker->done; }));
    }

    void theTranscriptDialogsOpenByType()
    {
        setupDialogUi();
        auto &dialogs = core::locator().get<core::DialogService>();
        // An empty request carries no transcript, and the excerpt dialog must then show its empty
        // state.
        auto excerpt = start(dialogs.showCustomDialog(int(DialogType::transcriptExcerpt), {}));
        const QString excerptFrame = QStringLiteral("dialog-%1").arg(int(DialogType::transcriptExcerpt));
        QVERIFY(inFrame<QWidget>(excerptFrame, "transcript-excerpt-empty"));
        inFrame<AppButton>(excerptFrame, "transcript-excerpt-close")->tap();
        QVERIFY(spinUntil([&] { return excerpt->done; }));
        // Closing here is still an answer: a response is present, with confirmed false. That
        // differs from a dismissal, which leaves the optional empty.
        QVERIFY(excerpt->value->has_value() && !(*excerpt->value)->confirmed);

        auto picker = start(dialogs.showCustomDialog(int(DialogType::transcriptQuotePicker), {}));
        const QString pickerFrame = QStringLiteral("dialog-%1").arg(int(DialogType::transcriptQuotePicker));
        QVERIFY(inFrame<QWidget>(pickerFrame, "quote-search"));
        inFrame<AppButton>(pickerFrame, "quote-picker-close")->tap();
        QVERIFY(spinUntil([&] { return picker->done; }));
        QVERIFY(picker->value->has_value() && !(*picker->value)->confirmed);
    }

    void theInfoAlertCutsItsDescriptionAtTheEighthLine()
    {
        core::DialogRequest request;
        request.title = QStringLiteral("Aviso");
        request.description = longText(12);
        // Built without a service, so the completer does nothing and the size is the dialog's own
        // sizeHint(), not one given by a host.
        InfoAlertDialog dialog(request, [](const core::DialogResponse &) {});
        dialog.resize(dialog.sizeHint());
        dialog.show();
        auto *description = dialog.findChild<QLabel *>("info-alert-description");
        const int lineSpacing = QFontMetrics(description->font()).lineSpacing();
        // First makes sure the text really needs more than eight lines at this width, otherwise
        // the next check would not show any cutting. With a line spacing of 20, the label must
        // then be exactly 160 high.
        QVERIFY(description->heightForWidth(description->width()) > 8 * lineSpacing);
        QCOMPARE(description->height(), 8 * lineSpacing);
    }


    void aLongNoticeScrollsWithinSeventyPercentAndClosesConfirmed()
    {
        setupBottomSheetUi();
        core::SheetRequest request;
        request.title = QStringLiteral("Formulario inicial");
        request.description = longText(40);
        auto answer = start(core::locator().get<core::BottomSheetService>().showCustomSheet(int(BottomSheetType::notice), request));
        const QString frameName = QStringLiteral("sheet-%1").arg(int(BottomSheetType::notice));
        QWidget *frame = _window->window->findChild<QWidget *>(frameName);
        QVERIFY(frame);
        // Together the two checks pin the height to the limit, give or take one pixel of rounding:
        // in a window 800 high, 559 or 560. The text is long enough to need all of it.
        QVERIFY(frame->height() <= int(_window->window->height() * 0.70));
        QVERIFY(frame->height() >= int(_window->window->height() * 0.70) - 1);

        auto *title = frame->findChild<QLabel *>("notice-sheet-title");
        auto *close = frame->findChild<QPushButton *>("notice-sheet-close");
        auto *scroll = frame->findChild<QScrollArea *>("notice-sheet-scroll");
        QCOMPARE(title->text(), request.title);
        QCOMPARE(close->text(), QStringLiteral("Cerrar"));
        // Title and "Cerrar" stay in view; the description scrolls.
        QVERIFY(frame->rect().contains(close->geometry()));
        QVERIFY(title->geometry().top() >= 0);
        // The maximum is above zero only when the content is taller than the viewport, so this
        // proves there is something to scroll.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(answer->value->has_value());
        // Unlike the transcript dialogs, whose close button answers false, the notice counts
        // "Cerrar" as confirmed.
        QCOMPARE((*answer->value)->confirmed, true);
    }

    // The info alert's and the notice sheet's buttons are the kit's, with the
    // kit's ring for the keyboard, and both overlays are drawn in the theme's
    // colours (pictures: overlay-button-<overlay>-<theme>).
    void overlayButtonsAreTheKitsInBothThemes_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("dark");
        // Gives four rows, both overlays in light and then in dark. The values follow the order of
        // the columns, sheet first and dark second.
        for (const bool dark : {false, true}) {
            QTest::addRow("info alert, %s", dark ? "dark" : "light") << false << dark;
            QTest::addRow("notice sheet, %s", dark ? "dark" : "light") << true << dark;
        }
    }

    void overlayButtonsAreTheKitsInBothThemes()
    {
        QFETCH(bool, sheet);
        QFETCH(bool, dark);
        // Created before the overlays are built and kept in scope until the end of the test, which
        // also reads its name for the picture.
        testing_support::ScreenTheme theme(dark);
        setupDialogUi();
        setupBottomSheetUi();
        // Holds the started call from either service in one variable. The test never reads it; it
        // only keeps it alive while the overlay is open.
        std::shared_ptr<void> answer;
        QString frameName;
        QString buttonName;
        if (sheet) {
            core::SheetRequest request;
            request.title = QStringLiteral("Admisión adultos");
            request.description = QStringLiteral("¿Cómo te llamás?\nAna López");
            answer = start(core::locator().get<core::BottomSheetService>().showCustomSheet(int(BottomSheetType::notice), request));
            frameName = QStringLiteral("notice-sheet");
            buttonName = QStringLiteral("notice-sheet-close");
        } else {
            core::DialogRequest request;
            request.title = QStringLiteral("Nota lista");
            request.description = QStringLiteral("La nota de la sesión ya está disponible.");
            answer = start(core::locator().get<core::DialogService>().showCustomDialog(int(DialogType::infoAlert), request));
            frameName = QStringLiteral("info-alert-dialog");
            buttonName = QStringLiteral("info-alert-confirm");
        }
        QWidget *content = _window->window->findChild<QWidget *>(frameName);
        QVERIFY(content);
        auto *button = content->findChild<QPushButton *>(buttonName);
        QVERIFY(button);
        QVERIFY(ButtonLook::looks().contains(button->property(ButtonLook::kLookProperty).toString()));
        // A widget has keyboard focus only while its window is active, so hasFocus() below would
        // fail without this wait.
        _window->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window->window.get()));
        // Tab arriving: from somewhere else, by the key.
        button->clearFocus();
        QTest::keyClick(content, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QTest::qWait(350);
        QVERIFY(ButtonLook::showsRing(button));
        // The overlay's own surface, not a literal white in the dark theme.
        const QImage picture = content->grab().toImage();
        // The image is measured in device pixels and the widget in logical ones. For a content
        // height of 200 at a ratio of 2, the point (6, 100) becomes (12, 200). The sample lies
        // close to the left edge, halfway down.
        const QColor inside = picture.pixelColor(QPoint(6, content->height() / 2) * picture.devicePixelRatio());
        const QColor surface = AppPalette::current().surface;
        // Only lightness is compared, on a scale of 0 to 255, with some tolerance. That is enough
        // to tell a light surface from a dark one.
        QVERIFY2(qAbs(inside.lightness() - surface.lightness()) < 12,
                 qPrintable(QStringLiteral("inside %1, surface %2").arg(inside.name(), surface.name())));
        QVERIFY(!testing_support::saveScreen(_window->window.get(), QStringLiteral("overlay-button-%1-%2")
                                                                        .arg(sheet ? QStringLiteral("notice-sheet")
                                                                                   : QStringLiteral("info-alert"),
                                                                             theme.name()))
                     .isEmpty());
    }

    void aShortNoticeWithoutTitleTakesOnlyTheRoomItNeeds()
    {
        setupBottomSheetUi();
        core::SheetRequest request;
        request.description = QStringLiteral("Sin respuestas");
        auto answer = start(core::locator().get<core::BottomSheetService>().showCustomSheet(int(BottomSheetType::notice), request));
        QWidget *frame = _window->window->findChild<QWidget *>(QStringLiteral("sheet-%1").arg(int(BottomSheetType::notice)));
        QVERIFY(frame);
        QVERIFY(frame->height() < _window->window->height() / 2);
        // Without a title in the request the label still exists, with empty text.
        QCOMPARE(frame->findChild<QLabel *>("notice-sheet-title")->text(), QString());
        QCOMPARE(frame->findChild<QLabel *>("notice-sheet-description")->text(), request.description);
        // Going back closes the sheet without a response: the call finishes, but its optional is
        // empty, where the close button would have given confirmed true.
        QVERIFY(_window->navigation.back());
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(!answer->value->has_value());
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDialogUi)
#include "test_dialog_ui.moc"
