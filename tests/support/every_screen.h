#pragma once

// The screens of the route table as the tests that look at every screen open
// them, one after the other, in one running program signed in as the demo
// therapist.

#include <QList>
#include <QString>
#include <QVariant>

class LayoutHost;
class QWidget;

namespace testing_support {

class RunningProgram;

struct ScreenToOpen {
    QString path;
    // Empty: the route's own defaults.
    QVariant arguments;
};

enum class ScreenRecords {
    // Only the routes that open without arguments, with their defaults.
    defaults,
    // Those, with the screens of one record (a note, a patient, an
    // appointment, a patient just added) opened on the demo practice's own,
    // and the routes that cannot open without one among them.
    demoPractice,
};

// Every route a test opens on its own, in table order. Start-up and sign-in
// are left out (they route the signed-in therapist away), as is the recording
// screen (it starts the microphone): they are reached through their flows.
QList<ScreenToOpen> screensToOpen(RunningProgram &program, ScreenRecords records = ScreenRecords::defaults);

// The hosts of a page's own two layouts: the page itself when it is one, else
// the outermost hosts inside it (a layout may hold further hosts of its own
// parts; those follow their own).
QList<LayoutHost *> pageLayoutHosts(QWidget *page);

// Where a control sits, as a fault about it names it: the object names of it
// and its nearest named ancestors in its window, at most three, outermost
// first ("client-home/client-home-bell").
QString placeOf(const QWidget *widget);

} // namespace testing_support
