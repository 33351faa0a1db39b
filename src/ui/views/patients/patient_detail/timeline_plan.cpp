/*
 * Decides what the timeline shows and how wide its columns are, without touching widgets: how many
 * rows fold away, which marker, title and tag a row gets, the sample rows, and the split of the
 * record's width. The functions keep no state and depend only on their arguments, so the same rows
 * and width give the same answer at each refresh.
 */
#include "ui/views/patients/patient_detail/timeline_plan.h"

using models::TimelineItem;
using models::TimelineItemKind;
using models::TimelineMarker;

namespace patient_record {

// Folds past four rows. Ten rows give a head of 4 and 6 hidden, with a tail of 0 while closed and
// 6 once expanded; `hidden` stays 6 in both cases.
CompactPlan compactPlan(int rows, bool collapsible, bool expanded)
{
    CompactPlan plan;
    plan.collapsing = collapsible && rows > 4;
    plan.head = plan.collapsing ? 4 : rows;
    plan.hidden = plan.collapsing ? rows - 4 : 0;
    plan.tail = plan.collapsing && expanded ? rows - 4 : 0;
    return plan;
}

// Milestones win over the kind, so a newest session that has them shows the milestone marker and
// not the current one.
TimelineMarker markerFor(const TimelineItem &row, int position)
{
    if (!row.hitos.isEmpty() || row.kind == TimelineItemKind::milestone)
        return TimelineMarker::milestone;
    if (row.kind == TimelineItemKind::admission || row.kind == TimelineItemKind::generalNote)
        return TimelineMarker::origin;
    return position == 0 ? TimelineMarker::current : TimelineMarker::session;
}

QString olderSessionsLabel(int hidden)
{
    return hidden == 1 ? QStringLiteral("1 sesión anterior") : QStringLiteral("%1 sesiones anteriores").arg(hidden);
}

PanePlan panePlan(const QList<TimelineItem> &rows, bool showAll)
{
    PanePlan plan;
    // Walks back from the end over general note and intake rows, which stay visible below the
    // fold. One that stands before a session remains in the head and can be folded.
    qsizetype tailStart = rows.size();
    while (tailStart > 0
           && (rows.at(tailStart - 1).kind == TimelineItemKind::generalNote
               || rows.at(tailStart - 1).kind == TimelineItemKind::admission))
        --tailStart;
    const QList<TimelineItem> head = rows.mid(0, tailStart);
    plan.tail = rows.mid(tailStart);
    // Folding starts at 8 but keeps 6, so the button never stands for a single row: 7 rows show
    // whole, 8 hide 2.
    plan.collapsed = head.size() >= 8 && !showAll;
    plan.head = plan.collapsed ? head.mid(0, 6) : head;
    if (plan.collapsed) {
        const QList<TimelineItem> hidden = head.mid(6);
        plan.hidden = int(hidden.size());
        // Milestones can be rows of their own, so sessions are counted apart for the label. Four
        // hidden rows with three sessions read "Ver 3 sesiones anteriores"; with none, "Ver 4
        // anteriores".
        for (const TimelineItem &row : hidden)
            plan.hiddenSessions += row.kind == TimelineItemKind::session ? 1 : 0;
        if (plan.hiddenSessions == 1)
            plan.moreLabel = QStringLiteral("Ver 1 sesión anterior");
        else if (plan.hiddenSessions > 1)
            plan.moreLabel = QStringLiteral("Ver %1 sesiones anteriores").arg(plan.hiddenSessions);
        else
            plan.moreLabel = QStringLiteral("Ver %1 anteriores").arg(plan.hidden);
    }
    return plan;
}

QList<TimelineItem> placeholderRows()
{
    const struct {
        const char *date;
        const char *title;
        int number;
    } rows[] = {{"12 mar", "Sesión de seguimiento", 3}, {"5 mar", "Sesión de seguimiento", 2}, {"26 feb", "Primera sesión", 1}};
    QList<TimelineItem> items;
    for (const auto &row : rows) {
        TimelineItem item;
        item.dateLabel = QString::fromUtf8(row.date);
        item.title = QString::fromUtf8(row.title);
        item.body = QStringLiteral("Resumen de lo trabajado en la sesión.");
        item.sessionNumber = row.number;
        items.append(item);
    }
    return items;
}

QString paneCardTitle(const TimelineItem &row)
{
    if (row.kind == TimelineItemKind::session && row.sessionNumber) {
        const QString number = QString::number(*row.sessionNumber);
        // A session with the bare title becomes "Sesión 3" instead of "Sesión 3 · Sesión".
        if (row.title == QStringLiteral("Sesión"))
            return QStringLiteral("Sesión ") + number;
        return QStringLiteral("Sesión ") + number + QStringLiteral(" · ") + row.title;
    }
    return row.title;
}

// One tag at most, and the order of the tests is the priority: upload, failed reading, reading,
// draft, missing note. The missing note comes last because the states before it explain why there
// is none to show yet. A session with its note and nothing pending has no tag.
std::optional<std::pair<QString, DeskTagTone>> paneCardTag(const TimelineItem &row)
{
    if (row.kind == TimelineItemKind::session) {
        if (row.uploading)
            return std::pair{row.uploadLabel.value_or(QStringLiteral("Procesando audio")), DeskTagTone::warn};
        if (row.noteUnread)
            return std::pair{QStringLiteral("No se pudo leer la nota"), DeskTagTone::warn};
        if (row.noteLoading)
            return std::pair{QStringLiteral("Leyendo nota"), DeskTagTone::outline};
        if (row.readyForReview)
            return std::pair{QStringLiteral("Borrador"), DeskTagTone::warn};
        if (!row.hasNote)
            return std::pair{QStringLiteral("Notas pendientes"), DeskTagTone::neutral};
        return std::nullopt;
    }
    if (row.kind == TimelineItemKind::milestone)
        return std::pair{row.sessionNumber ? QStringLiteral("Hito · sesión %1").arg(*row.sessionNumber)
                                           : QStringLiteral("Hito"),
                         DeskTagTone::ai};
    return std::nullopt;
}

// Above each threshold the extra width is shared out, three parts to the timeline and one to each
// other column. At 1128 the extra 100 gives 280, 500 and 300, leaving 48 of the width unassigned;
// at 824 it gives 285 and 515, leaving 24. With two columns `ai` keeps its default.
SectionBlocks sectionBlocks(double width)
{
    SectionBlocks blocks;
    if (width >= 1028) {
        const double extra = width - 1028;
        blocks.arrangement = SectionBlocks::Arrangement::threeColumns;
        blocks.side = 260 + extra / 5;
        blocks.timeline = 440 + 3 * extra / 5;
        blocks.ai = 280 + extra / 5;
    } else if (width >= 724) {
        const double extra = width - 724;
        blocks.arrangement = SectionBlocks::Arrangement::twoColumns;
        blocks.side = 260 + extra / 4;
        blocks.timeline = 440 + 3 * extra / 4;
    } else {
        blocks.arrangement = SectionBlocks::Arrangement::oneColumn;
        blocks.side = width;
        blocks.timeline = width;
        blocks.ai = width;
    }
    return blocks;
}

} // namespace patient_record
