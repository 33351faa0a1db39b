#pragma once

#include "app_export.h"
#include "models/patients/timeline_item.h"
#include "ui/widgets/patients/desk_tag.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// How the patient record lays out its timeline and its first section: which
// rows show, which fold away and what the fold says, the titles and tags of
// the desktop cards, and the widths of the desktop section's three blocks.
namespace patient_record {

// ---- Compact timeline ---------------------------------------------------------------------------
struct CompactPlan {
    bool collapsing = false;
    int head = 0;   // rows shown first
    int tail = 0;   // rows shown after the toggle (expanded only)
    int hidden = 0; // rows the toggle stands for
};
APP_EXPORT CompactPlan compactPlan(int rows, bool collapsible, bool expanded);
APP_EXPORT models::TimelineMarker markerFor(const models::TimelineItem &row, int position);
// "1 sesión anterior", "3 sesiones anteriores".
APP_EXPORT QString olderSessionsLabel(int hidden);

// ---- Desktop timeline pane -----------------------------------------------------------------------
struct PanePlan {
    QList<models::TimelineItem> head; // the head rows shown
    QList<models::TimelineItem> tail; // general note and intake, always shown
    bool collapsed = false;
    int hidden = 0;
    int hiddenSessions = 0;
    QString moreLabel; // empty unless collapsed
};
APP_EXPORT PanePlan panePlan(const QList<models::TimelineItem> &rows, bool showAll);
// The three rows shown while the record's first load runs.
APP_EXPORT QList<models::TimelineItem> placeholderRows();
APP_EXPORT QString paneCardTitle(const models::TimelineItem &row);
APP_EXPORT std::optional<std::pair<QString, DeskTagTone>> paneCardTag(const models::TimelineItem &row);

// ---- Desktop first section -------------------------------------------------------------------------
struct SectionBlocks {
    enum class Arrangement { threeColumns, twoColumns, oneColumn };
    Arrangement arrangement = Arrangement::oneColumn;
    double side = 0;     // fixed sessions and data cards (and the AI card in two columns)
    double timeline = 0;
    double ai = 0;       // three columns only
};
APP_EXPORT SectionBlocks sectionBlocks(double width);

} // namespace patient_record
