/*
 * Makes text that widgets paint themselves available to screen readers. The factory wraps a widget
 * that is also a PaintedText in an accessible interface, which asks the widget afresh on each
 * query and filters out what is drawn but not read. Separately read parts are offered as extra
 * children after the ordinary child widgets; each holds just the widget and an index, so it too
 * reads the current text. Constructing the first PaintedText installs the factory.
 */
#include "ui/widgets/common/painted_text.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <mutex>

namespace {

// PaintedText is no QObject, so this casts across to a sibling base, which needs the run-time
// type; a null object gives null.
const PaintedText *paintedOf(const QObject *object)
{
    // While a widget is being destroyed its own part is gone already: the
    // cast then finds nothing, and the reader hears nothing rather than
    // reading freed memory.
    return dynamic_cast<const PaintedText *>(object);
}

// The drawn text in words: icon glyphs of the private-use area and the
// placeholders of photos are drawn, not read; line and paragraph separators
// of laid-out text are line breaks.
QString spoken(const QString &drawn)
{
    QString out;
    out.reserve(drawn.size());
    for (const QChar c : drawn) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QLatin1Char('\n');
        else if (c == QChar::ObjectReplacementCharacter || c.category() == QChar::Other_PrivateUse)
            continue;
        else
            out += c;
    }
    return out;
}

// A read-only text with no caret and no selection of its own.
class ReadOnlyText : public QAccessibleTextInterface
{
public:
    // An empty range at 0, in step with a selection count of zero.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = whole();
        // Offsets are clamped rather than refused, and a negative end means the end of the text.
        // For "Hola", text(2, -1) gives start 2 and end 4, so "la"; text(3, 1) raises the end to 3
        // and gives an empty string.
        const int start = qBound(0, startOffset, int(all.size()));
        const int end = endOffset < 0 ? int(all.size()) : qBound(start, endOffset, int(all.size()));
        return all.mid(start, end - start);
    }
    // Counted after filtering, so it matches the offsets text() takes.
    int characterCount() const override { return int(whole().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is reported as one run with no attributes.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    // The string all offsets refer to. It is built again on each call, so an offset holds only
    // until the widget's text changes.
    virtual QString whole() const = 0;
};

class PaintedTextAccessible;

// One part of a widget's drawn text (a turn of a transcript).
class PaintedPartAccessible final : public QAccessibleInterface, public ReadOnlyText
{
public:
    PaintedPartAccessible(QWidget *widget, int index) : _widget(widget), _index(index) {}

    // Index and owner let the widget's interface find this part's place among its children.
    int index() const { return _index; }
    const QWidget *owner() const { return _widget; }

    bool isValid() const override
    {
        // The widget may come to have fewer parts while this object stays registered: index 4 is
        // invalid while the count is 3, and valid again once it grows past 4.
        const PaintedText *painted = paintedOf(_widget);
        return painted && _index < painted->paintedPartCount();
    }
    // A part has no QObject behind it; it is known by the id it was registered under.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _widget ? _widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_widget.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        // Just the name is given here; the part's text is read through the text interface.
        if (t == QAccessible::Name)
            return part().name;
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        // Parts give their place in the widget, while accessibility works in screen coordinates. A
        // part not laid out has no place to report.
        const QRect inWidget = part().rect;
        if (!_widget || inWidget.isEmpty())
            return {};
        return QRect(_widget->mapToGlobal(inWidget.topLeft()), inWidget.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // A hidden widget makes the part invisible; in a shown one, a part not laid out or outside
        // the visible region is merely off screen.
        if (!_widget || !_widget->isVisible())
            s.invisible = true;
        else if (part().rect.isEmpty() || !_widget->visibleRegion().intersects(part().rect))
            s.offscreen = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the text interface is a second base at another address, and a plain
        // `this` turned into void* would point at the wrong one.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return nullptr;
    }

protected:
    QString whole() const override { return spoken(part().text); }

private:
    PaintedText::Part part() const
    {
        // The index is checked again here because a reader may ask a part the widget no longer
        // has; it then gets empty fields.
        const PaintedText *painted = paintedOf(_widget);
        if (!painted || _index >= painted->paintedPartCount())
            return {};
        return painted->paintedPart(_index);
    }

    // Turns null when the widget goes, so a part asked late answers with nothing.
    QPointer<QWidget> _widget;
    int _index;
};

class PaintedTextAccessible final : public QAccessibleWidget, public ReadOnlyText
{
public:
    explicit PaintedTextAccessible(QWidget *widget) : QAccessibleWidget(widget) {}

    ~PaintedTextAccessible() override
    {
        // The parts were handed to Qt's registry, which owns them; deleting by id also takes them
        // out of it. Without this they would stay registered after the widget's interface is gone.
        for (const QAccessible::Id id : std::as_const(_parts))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::Role role() const override
    {
        const PaintedText *painted = paintedOf(object());
        return painted ? painted->paintedRole() : QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Goes together with text() and whole(), which return nothing for a decorative widget.
        if (const PaintedText *painted = paintedOf(object()); painted && painted->decorative())
            s.invisible = true;
        return s;
    }

    // The name its screen gave, else what it draws.
    QString text(QAccessible::Text t) const override
    {
        if (const PaintedText *painted = paintedOf(object()); painted && painted->decorative())
            return {};
        QString value = QAccessibleWidget::text(t);
        // Just the name falls back to the drawn text; a description or value left empty stays
        // empty.
        if (t == QAccessible::Name && value.isEmpty())
            value = whole();
        return value;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Child widgets come first, then the parts. With 2 child widgets and 3 parts the count is 5,
    // child(3) is part 1, and indexOfChild() of that part gives 3 again. The three methods must
    // keep the same order.
    int childCount() const override { return QAccessibleWidget::childCount() + partCount(); }

    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int part = index - widgets;
        if (part >= partCount())
            return nullptr;
        // Each part is registered once and its id reused, so a reader asking again gets the same
        // object. The hash is mutable because this query is const.
        auto found = _parts.constFind(part);
        if (found == _parts.cend())
            found = _parts.insert(part, QAccessible::registerAccessibleInterface(
                                            new PaintedPartAccessible(widget(), part)));
        return QAccessible::accessibleInterface(*found);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A part that belongs to another widget is no child of this one.
        if (const auto *part = dynamic_cast<const PaintedPartAccessible *>(child))
            return part->owner() == widget() ? QAccessibleWidget::childCount() + part->index() : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

protected:
    QString whole() const override
    {
        const PaintedText *painted = paintedOf(object());
        return painted && !painted->decorative() ? spoken(painted->paintedText()) : QString();
    }

private:
    int partCount() const
    {
        const PaintedText *painted = paintedOf(object());
        return painted ? painted->paintedPartCount() : 0;
    }

    // Made when a reader first asks for them, and kept with the widget's.
    mutable QHash<int, QAccessible::Id> _parts;
};

QAccessibleInterface *paintedTextFactory(const QString &, QObject *object)
{
    // The widget check comes before the static_cast that relies on it. Returning null leaves the
    // object to other factories.
    if (object && object->isWidgetType() && paintedOf(object))
        return new PaintedTextAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

PaintedText::PaintedText()
{
    // The first such widget installs the factory, so it is in place before a reader can ask about
    // one.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(paintedTextFactory); });
}

PaintedText::~PaintedText() = default;

// Matches the default count of zero; a widget that reports parts has to override this as well.
PaintedText::Part PaintedText::paintedPart(int) const
{
    return {};
}

QString PaintedText::of(const QObject *widget)
{
    const PaintedText *painted = paintedOf(widget);
    return painted ? spoken(painted->paintedText()) : QString();
}
