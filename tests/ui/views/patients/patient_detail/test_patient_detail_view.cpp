// The patient record's screens: how the timelines fold, the desktop blocks by
// width, the intake answers, the first load, a change of layout and two
// records at once, driven by object name against the stand-in back-end; and
// the pictures of every section.

#include "dev_reply.h"
#include "support/geometry_check.h"
#include "support/patient_record_rig.h"
#include "support/person_walk.h"
#include "support/screenshots.h"

#include "ui/views/patients/patient_detail/patient_detail_view.h"
#include "ui/views/patients/patient_detail/timeline_plan.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/desk_tabs.h"
#include "ui/widgets/shell/app_bottom_nav.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

using models::TimelineItem;
using models::TimelineItemKind;
using namespace testing_support;

namespace {

// Gives each kind the same title, "Sesión", and leaves flags and ids at their defaults, so a test
// sets only the field whose effect it checks.
TimelineItem rowOf(TimelineItemKind kind, std::optional<int> number = std::nullopt)
{
    TimelineItem item;
    item.kind = kind;
    item.title = QStringLiteral("Sesión");
    item.sessionNumber = number;
    return item;
}

// Spells a timeline as letters, in order: S a session, M a milestone, A the admission, and
// anything else the general note, written G in the tests. "SSG" gives two sessions and a note. No
// row has a number.
QList<TimelineItem> rows(const QString &kinds)
{
    QList<TimelineItem> list;
    for (QChar c : kinds)
        list.append(rowOf(c == 'S'   ? TimelineItemKind::session
                          : c == 'M' ? TimelineItemKind::milestone
                          : c == 'A' ? TimelineItemKind::admission
                                     : TimelineItemKind::generalNote));
    return list;
}

// A record page inside a shell area, with or without its sidebar.
struct RecordWindow {
    // The layout belongs to scope, and without margins the page receives the full size passed to
    // open(), which the width limits depend on.
    explicit RecordWindow(PatientRecordRig &rig) : rig(rig)
    {
        auto *layout = new QVBoxLayout(&scope);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Sets the sidebar before the page exists, so that the page is built in the intended
    // surroundings. The layout makes the page a child of scope, which then owns it. It is meant to
    // be called once per window: a second call would add another page beside the first and move
    // the pointer to it.
    PatientDetailView *open(const QString &id, int seccion, bool sidebar, QSize size = QSize(1440, 900))
    {
        scope.setHasSidebar(sidebar);
        view = new PatientDetailView(new PatientDetailViewModel(id, seccion, rig.services()));
        scope.layout()->addWidget(view);
        scope.resize(size);
        scope.show();
        return view;
    }
    void settle()
    {
        // A handler may post further events, such as a relayout after a change of data, so several
        // rounds are run. This does not wait for time or for the server: tests first use
        // spinUntil() for the answer and then settle.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // Held by reference, so the rig has to be declared before the window; locals are destroyed in
    // reverse order and the page goes first.
    PatientRecordRig &rig;
    DesktopShellScope scope;
    PatientDetailView *view = nullptr;
};

// The intake's contents come from the rig. That it has four questions, two of them unanswered, is
// what fourAnswersArePaired() relies on.
QString seedFourQuestionIntake(PatientRecordRig &rig, const QString &pacienteId)
{
    return rig.addIntake(pacienteId);
}

// The widget named `name` that a person sees in `scope`; null when none shows.
QWidget *shownIn(QWidget *scope, const QString &name)
{
    // The desktop and the compact layout can both hold a widget of the same name, "patient-nombre"
    // for one, so finding the name is not enough to say that it shows.
    for (QWidget *widget : scope->findChildren<QWidget *>(name))
        if (widget->isVisibleTo(scope) && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

// Runs from pure functions to whole screens. The folding, title, tag and width rules are called
// directly with made-up rows, without a window. The screen tests each build a PatientRecordRig,
// seed it and arm its faults, and only then open a RecordWindow, because opening starts the load.
// They wait on the view model's state, settle the events and look at widgets by name. No state
// passes from one test to the next, and the slots ending in _data supply the rows of their
// namesakes.
class TestPatientDetailView : public QObject
{
    Q_OBJECT

private slots:
    void compactTimelineFolds();
    void paneFoldsLongHeadsAndSaysWhatItHides_data();
    void paneFoldsLongHeadsAndSaysWhatItHides();
    void paneTitlesAndTags();
    void sectionBlocksByWidth();
    void desktopBlocksAreLaidOutByTheWidth();
    void fourAnswersArePaired();
    void firstLoadShowsTheSkeletonWithoutStartingASession();
    void aCutNoteAndASlowNoteLeaveTheRecordShown_data();
    void aCutNoteAndASlowNoteLeaveTheRecordShown();
    void aPatientThatIsGoneSaysSoAndOffersNoDoor_data();
    void aPatientThatIsGoneSaysSoAndOffersNoDoor();
    void thePhoneTakesNoLetters_data();
    void thePhoneTakesNoLetters();
    void aLongNameKeepsGuardarUnderThePointer();
    void narrowingKeepsSectionAndTypedText();
    void twoRecordsOnTheStack();
    void paneUnfoldsTheWholeHistoryKeepingItsRows();
    void compactBottomNavSwitchesTabs();
    void seededHistories();
    void everySection_data();
    void everySection();
};

void TestPatientDetailView::compactTimelineFolds()
{
    // Four rows show in full; from five on, four stay and the rest go behind the fold: 1 of 5, 5
    // of 9. The flag collapsing stays true when expanded, so it says that the history is long
    // enough to fold, not that it is folded now.
    const struct {
        int rows;
        bool expanded;
        patient_record::CompactPlan plan;
    } cases[] = {
        {4, false, {false, 4, 0, 0}},
        {5, false, {true, 4, 0, 1}},
        {5, true, {true, 4, 1, 1}},
        {9, true, {true, 4, 5, 5}},
    };
    for (const auto &c : cases) {
        const patient_record::CompactPlan plan = patient_record::compactPlan(c.rows, true, c.expanded);
        QCOMPARE(plan.collapsing, c.plan.collapsing);
        QCOMPARE(plan.head, c.plan.head);
        QCOMPARE(plan.tail, c.plan.tail);
        QCOMPARE(plan.hidden, c.plan.hidden);
    }
    // With the second argument false nothing folds, however long the list: all 9 rows stay in the
    // head.
    QCOMPARE(patient_record::compactPlan(9, false, false).head, 9);
    QCOMPARE(patient_record::olderSessionsLabel(1), QStringLiteral("1 sesión anterior"));
    QCOMPARE(patient_record::olderSessionsLabel(3), QStringLiteral("3 sesiones anteriores"));
    // Markers: the first session is current, unless it has milestones; the general note is the origin.
    TimelineItem first = rowOf(TimelineItemKind::session);
    QCOMPARE(patient_record::markerFor(first, 0), models::TimelineMarker::current);
    QCOMPARE(patient_record::markerFor(first, 1), models::TimelineMarker::session);
    // The same item at the same index as before: with milestones of its own it loses the "current"
    // marker, so the milestone takes precedence over being first.
    first.hitos = {QStringLiteral("Familia")};
    QCOMPARE(patient_record::markerFor(first, 0), models::TimelineMarker::milestone);
    QCOMPARE(patient_record::markerFor(rowOf(TimelineItemKind::generalNote), 4), models::TimelineMarker::origin);
}

void TestPatientDetailView::paneFoldsLongHeadsAndSaysWhatItHides_data()
{
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("more");
    // Only the rows before the closing G and A count towards the limit. Here those are seven, four
    // sessions and three milestones, and they stay whole; an eighth would bring the head down to
    // six.
    QTest::newRow("7 never fold") << "SMSMSMSGA" << 7 << "";
    QTest::newRow("8 fold to 6") << "SSSSSSSSG" << 6 << "Ver 2 sesiones anteriores";
    // Nine rows before the note, six shown. The three hidden are a session and two milestones, and
    // the label counts only the session. When no session is hidden, as in the next two rows, it
    // counts the rows without naming them.
    QTest::newRow("one session and its milestones") << "SSSSSSSMMG" << 6 << "Ver 1 sesión anterior";
    QTest::newRow("only milestones") << "MMMMMMMMM" << 6 << "Ver 3 anteriores";
    QTest::newRow("ten milestones") << "MMMMMMMMMM" << 6 << "Ver 4 anteriores";
    // Fourteen rows, six shown. Hidden are four sessions and four milestones in turn, so the label
    // says 4 and not 8.
    QTest::newRow("four sessions and milestones") << "SSSSSSSMSMSMSM" << 6 << "Ver 4 sesiones anteriores";
}

void TestPatientDetailView::paneFoldsLongHeadsAndSaysWhatItHides()
{
    QFETCH(QString, kinds);
    QFETCH(int, shown);
    QFETCH(QString, more);
    const QList<TimelineItem> list = rows(kinds);
    const patient_record::PanePlan plan = patient_record::panePlan(list, false);
    QCOMPARE(int(plan.head.size()), shown);
    QCOMPARE(plan.moreLabel, more);
    // The label and the flag have to agree: a fold without words, or words without a fold, would
    // both fail.
    QCOMPARE(plan.collapsed, !more.isEmpty());
    // The general note and the intake at the end always show; showing all shows the whole head.
    const int tail = int(kinds.size() - QString(kinds).remove(QRegularExpression("[GA]+$")).size());
    QCOMPARE(int(plan.tail.size()), tail);
    const patient_record::PanePlan all = patient_record::panePlan(list, true);
    // Head and tail together must make up the whole list, so expanding neither drops a row nor
    // shows one twice.
    QCOMPARE(int(all.head.size() + all.tail.size()), int(kinds.size()));
    QVERIFY(!all.collapsed);
}

void TestPatientDetailView::paneTitlesAndTags()
{
    TimelineItem session = rowOf(TimelineItemKind::session, 12);
    // The default title "Sesión" adds nothing to the number and is left out. A title of its own
    // follows the number after a dot, and stands alone once the number is gone.
    QCOMPARE(patient_record::paneCardTitle(session), QStringLiteral("Sesión 12"));
    session.title = QStringLiteral("Duelo");
    QCOMPARE(patient_record::paneCardTitle(session), QStringLiteral("Sesión 12 · Duelo"));
    session.sessionNumber.reset();
    QCOMPARE(patient_record::paneCardTitle(session), QStringLiteral("Duelo"));

    // The flags are added to one item and never taken back, so each step shows which one wins: an
    // upload over a draft, a draft over a plain note. A session with none of them is the one with
    // notes pending.
    TimelineItem tagged = rowOf(TimelineItemKind::session, 3);
    QCOMPARE(patient_record::paneCardTag(tagged)->first, QStringLiteral("Notas pendientes"));
    tagged.hasNote = true;
    // A note that needs nothing more gives no tag at all, an empty optional. Callers have to test
    // it before reading first.
    QVERIFY(!patient_record::paneCardTag(tagged));
    tagged.readyForReview = true;
    QCOMPARE(patient_record::paneCardTag(tagged)->first, QStringLiteral("Borrador"));
    tagged.uploading = true;
    QCOMPARE(patient_record::paneCardTag(tagged)->first, QStringLiteral("Procesando audio"));
    // The upload's own label, when there is one, replaces the general "Procesando audio".
    tagged.uploadLabel = QStringLiteral("En cola");
    QCOMPARE(patient_record::paneCardTag(tagged)->first, QStringLiteral("En cola"));
    QCOMPARE(patient_record::paneCardTag(rowOf(TimelineItemKind::milestone, 4))->first, QStringLiteral("Hito · sesión 4"));
    QCOMPARE(patient_record::paneCardTag(rowOf(TimelineItemKind::milestone))->first, QStringLiteral("Hito"));
    // The first load's rows.
    const QList<TimelineItem> placeholders = patient_record::placeholderRows();
    // The rows drawn as a skeleton go through the same title and tag rules as real ones, so their
    // shapes have realistic lengths.
    QCOMPARE(patient_record::paneCardTitle(placeholders.at(0)), QStringLiteral("Sesión 3 · Sesión de seguimiento"));
    QCOMPARE(patient_record::paneCardTitle(placeholders.at(2)), QStringLiteral("Sesión 1 · Primera sesión"));
    QCOMPARE(patient_record::paneCardTag(placeholders.at(1))->first, QStringLiteral("Notas pendientes"));
}

void TestPatientDetailView::sectionBlocksByWidth()
{
    using A = patient_record::SectionBlocks::Arrangement;
    // Each limit is taken from both sides. Three columns need 260 + 440 + 280 and two gaps of 24,
    // which is 1028; two need 260 + 440 + 24, which is 724. Between 1028 and 1528 the extra 500 is
    // shared out as 100, 300 and 100. In one column a block takes the full width.
    const struct {
        double width;
        A arrangement;
        double side, timeline, ai;
    } cases[] = {
        {1028, A::threeColumns, 260, 440, 280},
        {1528, A::threeColumns, 360, 740, 380},
        {1027, A::twoColumns, 335.75, 667.25, 0},
        {724, A::twoColumns, 260, 440, 0},
        {723, A::oneColumn, 723, 723, 723},
    };
    for (const auto &c : cases) {
        const patient_record::SectionBlocks blocks = patient_record::sectionBlocks(c.width);
        QCOMPARE(blocks.arrangement, c.arrangement);
        QCOMPARE(blocks.side, c.side);
        QCOMPARE(blocks.timeline, c.timeline);
        // Columns and gaps must use up the width exactly. This also fixes the assistant's column:
        // 1028 - 48 - 260 - 440 leaves 280.
        if (c.arrangement == A::threeColumns)
            QCOMPARE(blocks.side + blocks.timeline + blocks.ai + 48, c.width);
        else if (c.arrangement == A::twoColumns)
            QCOMPARE(blocks.side + blocks.timeline + 24, c.width);
    }
}

void TestPatientDetailView::desktopBlocksAreLaidOutByTheWidth()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    RecordWindow window(rig);
    window.open(id, 0, true);
    auto *blocks = window.view->findChild<QWidget *>(QStringLiteral("patient-section-blocks"));
    // Looks the blocks up again on each try, because the load may replace the widget found before.
    // It waits for the agenda as well as the record, since both have to be in before the blocks
    // are measured.
    QVERIFY(spinUntil([&] {
        blocks = window.view->findChild<QWidget *>(QStringLiteral("patient-section-blocks"));
        return blocks && !window.view->viewModel()->showBones() && window.view->viewModel()->agendaCargada();
    }));
    window.settle();
    // The same limits as in sectionBlocksByWidth(), now on real widgets, whose widths are whole
    // pixels: 335.75 becomes 336 and 667.25 becomes 667, and with the gap of 24 they still add up
    // to 1027.
    const struct {
        int width;
        int side, timeline;
        bool aiBelowSide;
        bool column;
    } cases[] = {{1028, 260, 440, false, false}, {1528, 360, 740, false, false}, {1027, 336, 667, true, false},
                 {723, 723, 723, false, true}};
    for (const auto &c : cases) {
        blocks = window.view->findChild<QWidget *>(QStringLiteral("patient-section-blocks"));
        // Resizes the blocks themselves and not the window, so the width tested is exact and owes
        // nothing to the sidebar or the page's margins. The height has to follow from
        // heightForWidth(), as the blocks stack differently at each width.
        blocks->resize(c.width, blocks->heightForWidth(c.width));
        auto *side = blocks->findChild<QWidget *>(QStringLiteral("patient-side-cards"));
        auto *timeline = blocks->findChild<QWidget *>(QStringLiteral("patient-timeline-pane"));
        auto *ai = blocks->findChild<QWidget *>(QStringLiteral("patient-ai-card"));
        QCOMPARE(side->width(), c.side);
        QCOMPARE(timeline->width(), c.timeline);
        if (c.column) {
            // One column: side cards, the assistant, then the timeline.
            QVERIFY(side->y() < ai->y());
            QVERIFY(ai->y() < timeline->y());
        } else if (c.aiBelowSide) {
            // In two columns the assistant shares the first column with the side cards and stands
            // under them.
            QCOMPARE(ai->x(), side->x());
            QVERIFY(ai->y() > side->y());
        } else {
            // In three columns it comes last. At 1028 that is 260 + 24 + 440 + 24, so x is 748.
            QCOMPARE(ai->x(), side->width() + 24 + timeline->width() + 24);
        }
    }
}

void TestPatientDetailView::fourAnswersArePaired()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    seedFourQuestionIntake(rig, id);
    RecordWindow window(rig);
    window.open(id, 1, true);
    QVERIFY(spinUntil([&] { return window.view->findChild<QWidget *>(QStringLiteral("patient-admision-card")); }));
    auto *card = window.view->findChild<QWidget *>(QStringLiteral("patient-admision-card"));
    QCOMPARE(card->findChildren<QWidget *>(QStringLiteral("patient-answer")).size(), 4);
    const auto pairs = card->findChildren<QWidget *>(QStringLiteral("patient-answer-row"));
    // The two rows hold three of the four answers: two in the first, one beside an empty cell in
    // the second. The fourth therefore stands outside the rows.
    QCOMPARE(pairs.size(), 2);
    QCOMPARE(pairs.at(0)->findChildren<QWidget *>(QStringLiteral("patient-answer")).size(), 2);
    QCOMPARE(pairs.at(1)->findChildren<QWidget *>(QStringLiteral("patient-answer")).size(), 1);
    QVERIFY(pairs.at(1)->findChild<QWidget *>(QStringLiteral("patient-answer-empty")));
    QStringList values;
    for (auto *value : card->findChildren<TextLine *>(QStringLiteral("patient-answer-value")))
        values.append(value->text());
    // An unanswered question keeps its place and reads "Sin respuesta", and a choice of several is
    // joined with commas.
    QCOMPARE(values, (QStringList{QStringLiteral("Duermo poco."), QStringLiteral("Ansiedad, Trabajo"),
                                  QStringLiteral("Sin respuesta"), QStringLiteral("Sin respuesta")}));
    QVERIFY(window.view->findChild<TextLine *>(QStringLiteral("patient-consentimiento")));
}

void TestPatientDetailView::firstLoadShowsTheSkeletonWithoutStartingASession()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    const QByteArray path = QByteArray("/api/app/pacientes/") + id.toUtf8();
    // Held before the window opens, because opening sends the request; armed later, the answer
    // might already have come and the skeleton would be gone.
    rig.faults().hold(path);
    RecordWindow window(rig);
    window.open(id, 0, true);
    QVERIFY(spinUntil([&] { return window.view->viewModel()->showBones(); }));
    window.settle();
    auto *start = window.view->findChild<AppButton *>(QStringLiteral("patient-start-session"));
    auto *ask = window.view->findChild<AppButton *>(QStringLiteral("patient-ask-ai"));
    QVERIFY(start && ask);
    // A session cannot start for a patient not yet read, so the button is there without an action,
    // while the assistant can already be asked.
    QVERIFY(!start->params().onPressed);
    QVERIFY(bool(ask->params().onPressed));
    auto *title = window.view->findChild<TextLine *>(QStringLiteral("desktop-page-title"));
    // The placeholder name gives the title its shape during the load. It must be replaced by the
    // real one, which the last check confirms.
    QCOMPARE(title->text(), QStringLiteral("Nombre del paciente"));
    QCOMPARE(window.view->findChildren<QWidget *>(QStringLiteral("patient-pane-card")).size(), 3);
    // The shapes show before the request reaches the stand-in: drop it once it is held.
    QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1; }));
    rig.server().dropHeld();
    // The dropped request has to finish as a failure first, so that the load below is a fresh one
    // and does not meet one still under way.
    QVERIFY(spinUntil([&] { return !window.view->viewModel()->busy(PatientDetailViewModel::contentKey); }));
    runSync(window.view->viewModel()->load());
    window.settle();
    // Looked up again because the loaded page may have built new buttons; the earlier pointer is
    // not reused.
    start = window.view->findChild<AppButton *>(QStringLiteral("patient-start-session"));
    QVERIFY(bool(start->params().onPressed));
    QCOMPARE(window.view->findChild<TextLine *>(QStringLiteral("desktop-page-title"))->text(), QStringLiteral("Elena Ruiz"));
}

void TestPatientDetailView::aCutNoteAndASlowNoteLeaveTheRecordShown_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    // One phone and one desktop width, each in both themes. The row's name is also the name of the
    // picture saved at the end.
    for (const QSize size : {QSize(420, 860), QSize(1280, 800)})
        for (const bool dark : {false, true})
            QTest::newRow(qPrintable(screenName(QStringLiteral("patient-notes-unread"), size, dark))) << size << dark;
}

// Three sessions: an approved note whose answer comes cut, a draft that takes
// its time, and one that answers. The record shows at once, not its bones:
// the cut one says its note could not be read and offers "Reintentar" (never
// "Notas pendientes"), the slow one says its note is on its way; a retry
// that works shows the note.
void TestPatientDetailView::aCutNoteAndASlowNoteLeaveTheRecordShown()
{
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    // The test picks the layout from the width, 840 and up being desktop, and passes it to open()
    // as the sidebar flag.
    const bool desktop = size.width() >= 840;
    ScreenTheme theme(dark);
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    const QString cut = rig.addSession(id, 1, 24 * 14, QStringLiteral("Ansiedad anticipatoria antes de las reuniones.")).id;
    const QString slow = rig.addSession(id, 2, 24 * 7, QStringLiteral("Retomó la actividad física.")).id;
    const QString fine = rig.addSession(id, 3, 24, QStringLiteral("Habló del cambio de trabajo.")).id;
    // The second argument is the note's state: 4 is approved, 3 is the draft, which is why the
    // slow session ends up ready for review.
    rig.addNote(cut, 4);
    rig.addNote(slow, 3);
    rig.addNote(fine, 4);
    const QByteArray cutPath = QByteArray("/api/app/nota-clinica/") + cut.toUtf8();
    // The status is 200 and the body stops in the middle of a key, so the request succeeds and
    // only the reading of the JSON fails. The faults are armed before the window opens, for the
    // first load to meet them.
    rig.faults().answerNext(cutPath, DevReply::text(200, "{\"id\": \"n\", \"estado\": 4, \"conten", "application/json"), 20);
    rig.faults().hold(QByteArray("/api/app/nota-clinica/") + slow.toUtf8());
    RecordWindow window(rig);
    window.open(id, 0, desktop, size);
    PatientDetailViewModel *vm = window.view->viewModel();
    // Reads the timeline anew on each call and returns a copy, so a later call sees the current
    // state. A session not found gives a default item, whose flags are unset, and the waits simply
    // go on.
    const auto itemOf = [vm](const QString &sesionId) {
        for (const TimelineItem &item : vm->timeline())
            if (item.sesionId == sesionId)
                return item;
        return TimelineItem();
    };
    // Waits for all three states at once: one answer held, one unreadable, one read. Only then is
    // it certain that the record shows while a note is still on its way.
    QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1 && itemOf(cut).noteUnread && itemOf(fine).hasNote; }));
    window.settle();
    QWidget *scope = &window.scope;
    QVERIFY(!vm->showBones());
    QVERIFY(vm->notesLoading());
    QCOMPARE(qobject_cast<TextLine *>(shownIn(scope, desktop ? QStringLiteral("desktop-page-title")
                                                              : QStringLiteral("patient-title")))
                 ->text(),
             QStringLiteral("Elena Ruiz"));
    PersonWalk walk(scope);
    // On the phone the wording is read from the chips really shown. On the desktop, further down,
    // it comes from paneCardTag() applied to the model's items.
    if (!desktop) {
        QStringList chips;
        for (StatusChip *chip : window.view->findChildren<StatusChip *>(QStringLiteral("patient-timeline-chip")))
            if (chip->isVisibleTo(scope))
                chips.append(chip->params().label);
        QVERIFY2(chips.contains(QStringLiteral("No se pudo leer la nota")), qPrintable(chips.join(u'|')));
        QVERIFY2(chips.contains(QStringLiteral("Leyendo nota")), qPrintable(chips.join(u'|')));
        QVERIFY2(!chips.contains(QStringLiteral("Notas pendientes")), qPrintable(chips.join(u'|')));
    }
    const QString retryName = desktop ? QStringLiteral("patient-pane-retry") : QStringLiteral("patient-timeline-retry");
    // Counts hidden buttons too, so exactly one row carries a retry: the unreadable note, not the
    // slow one.
    QCOMPARE(window.view->findChildren<AppButton *>(retryName).size(), 1);
    QVERIFY(shownIn(scope, retryName));
    if (desktop) {
        QCOMPARE(patient_record::paneCardTag(itemOf(cut))->first, QStringLiteral("No se pudo leer la nota"));
        QCOMPARE(patient_record::paneCardTag(itemOf(slow))->first, QStringLiteral("Leyendo nota"));
    }
    QVERIFY_GEOMETRY(scope);
    QVERIFY(!saveScreen(scope, screenName(QStringLiteral("patient-notes-unread"), size, dark)).isEmpty());

    rig.server().releaseHeld();
    // Cleared before the retry is pressed, so that no cut answer is left armed for it and the full
    // note comes back.
    rig.faults().clear();
    QVERIFY(spinUntil([&] { return !vm->notesLoading(); }));
    QVERIFY2(walk.click(retryName), qPrintable(walk.why()));
    // hasNote alone could be looked at while the row is still being read, so the wait also asks
    // for the loading to be over.
    QVERIFY(spinUntil([&] { return itemOf(cut).hasNote && !itemOf(cut).noteLoading; }));
    window.settle();
    QVERIFY(!shownIn(scope, retryName));
    QVERIFY(itemOf(slow).readyForReview);
}

void TestPatientDetailView::aPatientThatIsGoneSaysSoAndOffersNoDoor_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("desktop") << true;
    QTest::newRow("compact") << false;
}

// A patient deleted from another copy: the record says it could not load it
// and why, in the server's words; it offers no retry (loading again cannot
// work), no recording (it would ask for a consent nobody could read), no
// assistant and no tabs of a record it does not have.
void TestPatientDetailView::aPatientThatIsGoneSaysSoAndOffersNoDoor()
{
    QFETCH(bool, desktop);
    PatientRecordRig rig;
    RecordWindow window(rig);
    // Well-formed but never added to the rig's server, so the request is valid and the answer is
    // that there is no such patient.
    const QString gone = QStringLiteral("3f2a9c4e-0000-4000-8000-00000000dead");
    window.open(gone, 0, desktop, desktop ? QSize(1280, 800) : QSize(420, 800));
    QVERIFY(spinUntil([&] { return window.view->viewModel()->pageLoadFailed(); }));
    window.settle();
    QWidget *scope = &window.scope;
    QVERIFY(shownIn(scope, QStringLiteral("patient-load-error")));
    auto *message = qobject_cast<TextLine *>(shownIn(scope, QStringLiteral("patient-load-error-message")));
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("No se pudo cargar el paciente."));
    auto *detail = qobject_cast<TextLine *>(shownIn(scope, QStringLiteral("patient-load-error-detail")));
    QVERIFY(detail);
    QCOMPARE(detail->text(), QStringLiteral("No encontramos ese paciente."));
    // Covers the buttons, tabs and fields of a normal record. What counts is that none shows, so
    // one that exists but is hidden is accepted. The name is the failure's message.
    for (const char *door : {"patient-load-error-retry", "patient-start-session", "patient-ask-ai", "patient-tab-timeline",
                             "patient-tab-config", "patient-save", "patient-nombre"})
        QVERIFY2(!shownIn(scope, QString::fromLatin1(door)), door);
    QVERIFY_GEOMETRY(scope);
    // The one window is pictured in both themes. The theme lasts for its round of the loop, and
    // update() asks for a repaint, since changing the colours alone need not cause one.
    for (const bool dark : {false, true}) {
        ScreenTheme theme(dark);
        scope->update();
        window.settle();
        saveScreenshot(scope, QStringLiteral("patient-gone-") + (desktop ? QStringLiteral("desktop-") : QStringLiteral("compact-"))
                                  + theme.name());
    }
}

void TestPatientDetailView::thePhoneTakesNoLetters_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("desktop") << true;
    QTest::newRow("compact") << false;
}

// Typed by a person into the record's "Teléfono": letters never get in, and
// what is saved is the number.
void TestPatientDetailView::thePhoneTakesNoLetters()
{
    QFETCH(bool, desktop);
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    RecordWindow window(rig);
    window.open(id, 2, desktop, desktop ? QSize(1280, 800) : QSize(420, 900));
    QVERIFY(spinUntil([&] { return window.view->viewModel()->recordLoaded(); }));
    window.settle();
    PersonWalk walk(&window.scope);
    QVERIFY2(walk.click(QStringLiteral("patient-telefono")), qPrintable(walk.why()));
    // The a, b and x are dropped while digits, plus, spaces, hyphen and brackets stay, so the
    // field reads "+598 99-123 (4)". The keys go in one by one through the focused field, as
    // setting the text directly could bypass the filter.
    QVERIFY(walk.type(QStringLiteral("+598 9a9-12b3 (x4)")));
    QCOMPARE(window.view->telefonoController()->text(), QStringLiteral("+598 99-123 (4)"));
    QVERIFY2(walk.click(QStringLiteral("patient-save")), qPrintable(walk.why()));
    QVERIFY(spinUntil([&] { return rig.lastBody("PUT", "/api/app/pacientes/") != "<none>"; }));
    QVERIFY(spinUntil([&] { return !window.view->viewModel()->busy(PatientDetailViewModel::submitKey); }));
    const QJsonObject body = QJsonDocument::fromJson(rig.lastBody("PUT", "/api/app/pacientes/")).object();
    QCOMPARE(body.value(QStringLiteral("telefono")).toString(), QStringLiteral("+598 99-123 (4)"));
}

// A name saved much longer than the header holds: the header keeps to one
// line, so "Guardar" stays where it was pressed.
void TestPatientDetailView::aLongNameKeepsGuardarUnderThePointer()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    RecordWindow window(rig);
    window.open(id, 2, true, QSize(1280, 800));
    QVERIFY(spinUntil([&] { return window.view->viewModel()->recordLoaded(); }));
    window.settle();
    PersonWalk walk(&window.scope);
    // Gives the button's centre in window coordinates, or (-1, -1) while it does not show. A y
    // above zero therefore doubles as the sign that it is there.
    const auto saveAt = [&] {
        QWidget *save = shownIn(&window.scope, QStringLiteral("patient-save"));
        return save ? save->mapTo(&window.scope, save->rect().center()) : QPoint(-1, -1);
    };
    // The data form shows once the templates and frameworks it offers are in.
    QVERIFY(spinUntil([&] { return saveAt().y() > 0; }));
    window.settle();
    const QPoint before = saveAt();
    QVERIFY(before.y() > 0);
    QVERIFY2(walk.click(QStringLiteral("patient-nombre")), qPrintable(walk.why()));
    // Selects the whole name first, so that what is typed replaces it and is not added to it.
    QVERIFY(walk.key(Qt::Key_A, Qt::ControlModifier));
    const QString longName = QStringLiteral("Elena María de los Ángeles Concepción Inmaculada del Rosario Fernández");
    QVERIFY(walk.type(longName));
    QVERIFY2(walk.click(QStringLiteral("patient-apellido")), qPrintable(walk.why()));
    QVERIFY(walk.key(Qt::Key_A, Qt::ControlModifier));
    QVERIFY(walk.type(QStringLiteral("Ruiz Echeverría Larrañaga Oyarzábal Goicoechea Etcheverry")));
    // Taken before the click: a save that ended quickly would otherwise already be counted, and
    // the wait for a higher number would never end.
    const int revision = window.view->viewModel()->recordRevision();
    QVERIFY2(walk.click(QStringLiteral("patient-save")), qPrintable(walk.why()));
    QVERIFY(spinUntil([&] { return window.view->viewModel()->recordRevision() > revision; }));
    window.settle();
    QVERIFY(window.view->viewModel()->nombreCompleto().startsWith(longName));
    // Compares the centre, so a shift in either direction fails, and so does a button that has
    // gone, which would give (-1, -1).
    QCOMPARE(saveAt(), before);
    auto *title = qobject_cast<TextLine *>(shownIn(&window.scope, QStringLiteral("desktop-page-title")));
    QVERIFY(title);
    // The title keeps the whole name as its text and is shortened only when drawn, so text()
    // matches while isElided() is true.
    QCOMPARE(title->text(), window.view->viewModel()->nombreCompleto());
    QVERIFY(title->isElided());
    QVERIFY_GEOMETRY(&window.scope);
}

void TestPatientDetailView::narrowingKeepsSectionAndTypedText()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    RecordWindow window(rig);
    window.open(id, 0, true);
    QVERIFY(spinUntil([&] { return !window.view->viewModel()->nombreCompleto().isEmpty(); }));
    window.settle();
    // Counted after the first load and compared at the end, so that only requests caused by the
    // change of layout would show.
    const int gets = rig.count("GET", QByteArray("/api/app/pacientes/") + id.toUtf8());
    auto *tabs = window.view->findChild<DeskTabs *>();
    tabs->tabs().at(2)->tap();
    window.settle();
    QCOMPARE(window.view->viewModel()->seccion(), 2);
    // On the desktop the name belongs to a wrapper with the QLineEdit inside; on the compact side,
    // below, the QLineEdit itself carries it. The two lookups are therefore not interchangeable.
    auto *desktopField = window.view->host()->desktopView()->findChild<QWidget *>(QStringLiteral("patient-nombre"));
    QVERIFY(desktopField);
    auto *edit = desktopField->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setFocus();
    // Moves the cursor to the end and drops any selection, because insert() replaces selected text
    // and the first name has to stay.
    edit->end(false);
    edit->insert(QStringLiteral(" María"));
    // The typed text has to be in the view model at once, without a save, because that is where
    // the other layout takes it from.
    QCOMPARE(window.view->viewModel()->nombreValue(), std::optional<QString>(QStringLiteral("Elena María")));

    window.scope.setHasSidebar(false);
    // Makes the host choose its layout again after the sidebar has gone; the view and its model
    // stay the same objects.
    window.view->host()->refresh();
    window.settle();
    QVERIFY(!window.view->host()->showsDesktop());
    QWidget *compact = window.view->host()->compactView();
    auto *compactField = compact->findChild<QLineEdit *>(QStringLiteral("patient-nombre"));
    QVERIFY(compactField);
    QCOMPARE(compactField->text(), QStringLiteral("Elena María"));
    // The section chosen on the desktop tabs, number 2, is the one the compact side opens on.
    QVERIFY(compact->findChild<QWidget *>(QStringLiteral("patient-config"))->isVisible());
    // The same model: nothing was read again.
    QCOMPARE(rig.count("GET", QByteArray("/api/app/pacientes/") + id.toUtf8()), gets);
}

void TestPatientDetailView::twoRecordsOnTheStack()
{
    PatientRecordRig rig;
    const QString first = rig.newPatient(QStringLiteral("Elena Ruiz"));
    const QString second = rig.newPatient(QStringLiteral("Tomás Vidal"));
    // Both windows share one rig, so the server and services are common and only the page and its
    // model are separate. A field kept in common would show the wrong patient's name here.
    RecordWindow a(rig);
    a.open(first, 2, false, QSize(420, 800));
    RecordWindow b(rig);
    b.open(second, 2, false, QSize(420, 800));
    QVERIFY(spinUntil([&] {
        return !a.view->viewModel()->nombreCompleto().isEmpty() && !b.view->viewModel()->nombreCompleto().isEmpty();
    }));
    a.settle();
    QCOMPARE(a.view->nombreController()->text(), QStringLiteral("Elena"));
    QCOMPARE(b.view->nombreController()->text(), QStringLiteral("Tomás"));
    QVERIFY(a.view->nombreController() != b.view->nombreController());
    // The second record goes away; the first keeps working with its own fields.
    delete b.view;
    b.view = nullptr;
    a.settle();
    auto *field = a.view->findChild<QLineEdit *>(QStringLiteral("patient-nombre"));
    field->end(false);
    field->insert(QStringLiteral("na"));
    QCOMPARE(a.view->viewModel()->nombreValue(), std::optional<QString>(QStringLiteral("Elenana")));
    // A refresh puts the stored value back over unsaved typing: "Elenana" returns to "Elena" in
    // the same field, which shows that it is still tied to its model.
    runSync(a.view->viewModel()->refresh());
    QCOMPARE(field->text(), QStringLiteral("Elena"));
}

void TestPatientDetailView::everySection_data()
{
    QTest::addColumn<int>("seccion");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    // Three sections, four sizes and two themes give 24 rows. The width of 800 is there as a large
    // window that is still compact, being under 840.
    for (int seccion = 0; seccion < 3; ++seccion)
        for (const QSize size : {QSize(420, 860), QSize(800, 860), QSize(1280, 800), QSize(1440, 900)})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3")
                                             .arg(seccion)
                                             .arg(sizeName(size))
                                             .arg(dark ? "dark" : "light")))
                    << seccion << size << dark;
}

void TestPatientDetailView::everySection()
{
    QFETCH(int, seccion);
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    const bool desktop = size.width() >= 840;
    ScreenTheme theme(dark);
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    // A copy, so the changes count only once updatePaciente() has written them back. This is done
    // before the window opens, as the page reads the patient then.
    DevPaciente stored = *rig.server().store().pacienteById(id);
    stored.notaGeneral = QStringLiteral("**Motivo de consulta**\n\nAnsiedad en el trabajo; duerme poco.\n\n"
                                        "**Antecedentes**\n\n- Tratamiento breve en 2021");
    stored.precioSesion = 2500;
    stored.duracionSesionMinutos = 50;
    stored.telefono = QStringLiteral("+598 99 123 456");
    rig.server().store().updatePaciente(stored);
    seedFourQuestionIntake(rig, id);
    const QString s1 = rig.addSession(id, 1, 24 * 21, QStringLiteral("Primera entrevista: motivo de consulta y acuerdos."),
                                      {QStringLiteral("Nombró el miedo a perder el trabajo.")}).id;
    const QString s2 = rig.addSession(id, 2, 24 * 14, QStringLiteral("Ansiedad anticipatoria antes de las reuniones.")).id;
    // The last session has a milestone but neither a summary nor a note, so the pictures hold all
    // three states: approved, draft and pending.
    rig.addSession(id, 3, 24 * 7, QString(), {QStringLiteral("Retomó la actividad física.")});
    rig.addNote(s1, 4);
    rig.addNote(s2, 3);
    RecordWindow window(rig);
    window.open(id, seccion, desktop, size);
    // The agenda is waited for on the desktop only; on the compact layout the condition leaves it
    // out, so the wait does not depend on it there.
    QVERIFY(spinUntil([&] {
        const PatientDetailViewModel *vm = window.view->viewModel();
        return !vm->nombreCompleto().isEmpty() && !vm->busy(PatientDetailViewModel::contentKey)
               && (!desktop || vm->agendaCargada());
    }));
    window.settle();
    QCOMPARE(window.view->findChild<TextLine *>(desktop ? QStringLiteral("desktop-page-title") : QStringLiteral("patient-title"))
                 ->text(),
             QStringLiteral("Elena Ruiz"));
    QVERIFY_GEOMETRY(&window.scope);
    // The general note's folded preview spends no line on the blanks
    // between its paragraphs.
    if (desktop && seccion == 0) {
        // The check sits inside a search, so without this flag a preview that was missing or
        // worded differently would pass unnoticed.
        bool previewed = false;
        for (TextLine *body : window.view->findChildren<TextLine *>(QStringLiteral("patient-pane-body")))
            if (body->displayText().startsWith(QStringLiteral("Motivo de consulta"))) {
                previewed = true;
                // Four lines are left of the note: the asterisks, the list's dash and the blank
                // lines are gone, and each heading is directly followed by its text.
                QCOMPARE(body->displayText(), QStringLiteral("Motivo de consulta\nAnsiedad en el trabajo; duerme poco.\n"
                                                             "Antecedentes\nTratamiento breve en 2021"));
                // The headings stand apart in weight, the text does not.
                QStringList strong;
                // Collects the runs heavier than the body's own font. Exactly the two headings
                // must come out, so bold spreading into the text fails as well.
                for (const TextLine::Run &run : body->runs())
                    if (run.style.font().weight() > body->style().font().weight())
                        strong.append(run.text.trimmed());
                QCOMPARE(strong, QStringList({QStringLiteral("Motivo de consulta"), QStringLiteral("Antecedentes")}));
            }
        QVERIFY(previewed);
    }
    // The last session at the compact bar's right: date and time whole on
    // their line, the session's number under them.
    if (!desktop) {
        for (const char *key : {"patient-last-session-when", "patient-last-session-number"}) {
            auto *line = window.view->findChild<TextLine *>(QString::fromLatin1(key));
            QVERIFY2(line && line->isVisible(), key);
            // The width the text asks for has to fit in the width it was given, or it would be
            // cut.
            QVERIFY2(line->sizeHint().width() <= line->width(), qPrintable(line->text()));
        }
        const QString when = window.view->findChild<TextLine *>(QStringLiteral("patient-last-session-when"))->text();
        // Begins with something other than a space and ends in an hour and minutes after the dot,
        // so a missing date or time is noticed whatever day the test runs.
        QVERIFY2(when.contains(QRegularExpression(QStringLiteral("^\\S.* · \\d\\d:\\d\\d$"))), qPrintable(when));
        QCOMPARE(window.view->findChild<TextLine *>(QStringLiteral("patient-last-session-number"))->text(),
                 QStringLiteral("Sesión 3"));
    }
    const QString name = QStringLiteral("patient-record-%1-%2").arg(seccion).arg(desktop ? "desktop" : "compact");
    QVERIFY(!saveScreen(&window.scope, screenName(name, size, dark)).isEmpty());
}

namespace {

// The pane's rows as shown, top to bottom.
QList<TapSurface *> paneRows(QWidget *root)
{
    // Sorted by position in root, because findChildren() gives the order of the object tree, which
    // need not match the screen once rows have been added later. Hidden rows are left out.
    QList<TapSurface *> rows;
    for (TapSurface *row : root->findChildren<TapSurface *>(QStringLiteral("patient-pane-card")))
        if (row->isVisible())
            rows.append(row);
    std::sort(rows.begin(), rows.end(), [root](QWidget *a, QWidget *b) {
        return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
    });
    return rows;
}

} // namespace

void TestPatientDetailView::paneUnfoldsTheWholeHistoryKeepingItsRows()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    QStringList sesiones;
    for (int i = 1; i <= 9; ++i) {
        // The third argument is an age in hours: session 1 gets 1512 and session 9 gets 168, so
        // the highest number is the newest. The reference is used only within its round, before
        // the next session is added.
        DevSesion &sesion = rig.addSession(id, i, 24 * 7 * (10 - i), QStringLiteral("Resumen %1").arg(i),
                                           {QStringLiteral("Hito %1").arg(i)});
        sesiones.append(sesion.id);
        rig.addNote(sesion.id, 4);
    }
    RecordWindow window(rig);
    window.open(id, 0, true, QSize(1440, 2400));
    PatientDetailViewModel *vm = window.view->viewModel();
    QVERIFY(spinUntil([&] { return vm->timeline().size() >= 9 && !vm->busy(PatientDetailViewModel::contentKey); }));
    window.settle();
    // 9 sessions and their 9 milestones fold to 6 rows, the fold, then the general note.
    const qsizetype all = vm->desktopTimeline().size();
    // Nine sessions, nine milestones and the general note.
    QCOMPARE(all, 19);
    QList<TapSurface *> rows = paneRows(window.view);
    // Six of the eighteen rows before the note, plus the note itself, which never folds.
    QCOMPARE(rows.size(), 7);
    auto *more = window.view->findChild<TapSurface *>(QStringLiteral("patient-pane-more"));
    QVERIFY(more && more->isVisible());
    auto *moreLabel = window.view->findChild<TextLine *>(QStringLiteral("patient-pane-more-label"));
    // The six rows shown are three sessions with their milestones. Of the twelve hidden, the six
    // sessions are counted and the milestones are not.
    QCOMPARE(moreLabel->text(), QStringLiteral("Ver 6 sesiones anteriores"));
    // The words stand in the middle of their dashed box, not at its top.
    const QRect label(moreLabel->mapTo(more, QPoint(0, 0)), moreLabel->size());
    // One pixel of difference is allowed, since the centre of an even height is rounded. The label
    // must also be lower than the box: stretched to fill it, it would be centred by definition
    // while its words could stand anywhere.
    QVERIFY2(qAbs(label.center().y() - more->rect().center().y()) <= 1 && label.height() < more->height(),
             qPrintable(QStringLiteral("label %1..%2 in a box of %3").arg(label.top()).arg(label.bottom()).arg(more->height())));
    QCOMPARE(rows.first()->accessibleName(), patient_record::paneCardTitle(vm->desktopTimeline().first()) + QStringLiteral(", ")
                                                 + PatientDetailViewModel::timelineFechaLabel(vm->desktopTimeline().first()));
    // QPointer turns null when its widget is deleted. A plain pointer would not do, as a rebuilt
    // row could be given the old address and pass for the same one.
    const QList<QPointer<TapSurface>> before(rows.cbegin(), rows.cbegin() + 6);

    // Unfolding adds the hidden rows; the six shown stay the same elements, in place.
    QVERIFY(more->tap());
    window.settle();
    // Collected again, since unfolding adds rows and the earlier list holds only seven.
    rows = paneRows(window.view);
    QCOMPARE(rows.size(), all);
    QVERIFY(!more->isVisible());
    for (int i = 0; i < 6; ++i) {
        QVERIFY(before.at(i));
        QCOMPARE(rows.at(i), before.at(i).data());
    }
    // Each row is as tall as its card (plus the gap), one under the other.
    for (qsizetype i = 1; i < rows.size(); ++i)
        QCOMPARE(rows.at(i)->mapTo(window.view, QPoint()).y(),
                 rows.at(i - 1)->mapTo(window.view, QPoint()).y() + rows.at(i - 1)->height());
    QVERIFY(rows.last()->accessibleName().startsWith(QStringLiteral("Nota general")));

    // An upload of the newest session tags its row; the other rows are the same elements.
    rig.uploads.set({pendingUpload(sesiones.last(), id, models::PendingUploadStatus::subiendo, 1, 3)});
    window.settle();
    const QList<TimelineItem> shown = vm->desktopTimeline();
    qsizetype uploading = -1;
    // A milestone row can carry its session's id too, so the kind is checked as well, and the
    // first match is kept. The value -1 stays when there is none.
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (uploading < 0 && shown.at(i).sesionId == sesiones.last() && shown.at(i).kind == TimelineItemKind::session)
            uploading = i;
    QVERIFY(uploading >= 0);
    QVERIFY(shown.at(uploading).uploading);
    const QString uploadLabel = patient_record::paneCardTag(shown.at(uploading))->first;
    rows = paneRows(window.view);
    QCOMPARE(rows.size(), all);
    // With the pane unfolded and nothing hidden, a row's place on the screen equals its index in
    // desktopTimeline(), which is what allows the same index here.
    QVERIFY2(rows.at(uploading)->accessibleName().contains(uploadLabel), qPrintable(rows.at(uploading)->accessibleName()));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(rows.at(i), before.at(i).data());
    // A click on a milestone row opens its session's note.
    TapSurface *milestone = nullptr;
    // Takes the topmost row that names a milestone, in whatever case it is written.
    for (TapSurface *row : rows)
        if (!milestone && row->accessibleName().contains(QStringLiteral("HITO"), Qt::CaseInsensitive))
            milestone = row;
    QVERIFY(milestone);
    QVERIFY(milestone->hasAction());
    QVERIFY_GEOMETRY(&window.scope);
    QVERIFY(!saveScreen(&window.scope, QStringLiteral("patient-record-pane-unfolded-light")).isEmpty());
}

void TestPatientDetailView::compactBottomNavSwitchesTabs()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    // Puts the record's route on the navigator, which gives the test a stack to go back on. The
    // page under test is opened separately in its own window, so it survives when that stack is
    // cleared and its bar can be tapped again.
    testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/patient-detail-view")));
    QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == QLatin1String("/patient-detail-view"); }));
    RecordWindow window(rig);
    window.open(id, 0, false, QSize(420, 900));
    QVERIFY(spinUntil([&] { return !window.view->viewModel()->nombreCompleto().isEmpty(); }));
    window.settle();
    auto *nav = window.view->findChild<AppBottomNav *>(QStringLiteral("app-bottom-nav"));
    QVERIFY(nav && nav->isVisible());
    QCOMPARE(nav->tabItem(AppTab::patients)->accessibleChecked(), std::optional<bool>(true));
    // The current tab changes nothing.
    QVERIFY(nav->tabItem(AppTab::patients)->tap());
    window.settle();
    QCOMPARE(rig.app.navigation->currentRoute(), QStringLiteral("/patient-detail-view"));
    // Still able to go back, so the tap on the current tab neither moved nor cleared the stack.
    // After the other tabs the same question has to give false.
    QVERIFY(rig.app.navigation->canGoBack());
    // Another tab shows its screen on a cleared stack.
    QVERIFY(nav->tabItem(AppTab::today)->tap());
    QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == QLatin1String("/today-view"); }));
    QVERIFY(!rig.app.navigation->canGoBack());
    QVERIFY(nav->tabItem(AppTab::chat)->tap());
    QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == QLatin1String("/chat-view"); }));
    QVERIFY(!rig.app.navigation->canGoBack());
}

void TestPatientDetailView::seededHistories()
{
    PatientRecordRig rig;
    // A long history: every session with its note and three milestones.
    DevPaciente larga;
    larga.nombre = QStringLiteral("Irene");
    larga.apellido = QStringLiteral("Quiroga");
    const QString id = rig.server().store().seedLongHistory(larga, 12).id;
    QCOMPARE(rig.server().store().pacienteById(id)->nombreCompleto(), QStringLiteral("Irene Quiroga"));
    // Works on the view model alone, without a window, as only the contents of the timeline matter
    // here.
    auto *model = rig.model(id);
    runSync(model->load());
    int sessions = 0;
    for (const TimelineItem &item : model->timeline()) {
        // Milestones and the general note are rows as well, so they are skipped to have the count
        // cover sessions only.
        if (item.kind != TimelineItemKind::session)
            continue;
        ++sessions;
        QVERIFY(item.hasNote);
        QCOMPARE(item.hitos.size(), 3);
    }
    QCOMPARE(sessions, 12);
    QList<int> numbers;
    for (const TimelineItem &item : model->timeline())
        if (item.kind == TimelineItemKind::session && item.sessionNumber)
            numbers.append(*item.sessionNumber);
    // The order on the timeline is not what is checked, so the numbers are sorted. Comparing with
    // 1 to 12 then catches a gap, a repeat or a missing number, which the count alone would not.
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // The demo practice holds a session whose transcript is still being made.
    const QString ana = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002");
    QCOMPARE(rig.server().store().pacienteById(ana)->nombreCompleto(), QStringLiteral("Ana Sosa"));
    auto *anaModel = rig.model(ana);
    runSync(anaModel->load());
    std::optional<TimelineItem> transcribing;
    for (const TimelineItem &item : anaModel->timeline())
        if (item.sesionId == QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c7101"))
            transcribing = item;
    // Has to pass before the value is read on the next line, as reading an empty optional is
    // undefined.
    QVERIFY(transcribing);
    const TimelineItem newest = *transcribing;
    QCOMPARE(newest.body, QStringLiteral("Transcribiendo."));
    QVERIFY(!newest.hasNote);
    // A transcript in progress has no tag of its own: without a note the session counts as
    // pending, and only the body says that it is being transcribed.
    QCOMPARE(patient_record::paneCardTag(newest)->first, QStringLiteral("Notas pendientes"));
}

// Supplies main() with an application object, which the widgets need. The moc include has to
// follow the class, as the generated code refers to it.
QTEST_MAIN(TestPatientDetailView)
#include "test_patient_detail_view.moc"
