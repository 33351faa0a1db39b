#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QList>
#include <QWidget>

#include <functional>

class FieldPrefix;
class QLabel;
class QLineEdit;
class QValidator;
class TextController;
class TextLine;

// The form elements both layouts of the new-patient wizard are made of.
namespace nuevo_paciente {

// A label ("*" in the recording colour after a required one, read as
// " obligatorio"), the control and an optional help text under it.
class APP_EXPORT Campo : public QWidget
{
    Q_OBJECT

public:
    Campo(const QString &label, bool required, QWidget *control, const QString &help = {}, QWidget *parent = nullptr);
    void setHelp(const QString &help);
    TextLine *helpLine() const { return _help; }
    TextLine *labelLine() const { return _label; }

private:
    TextLine *_label;
    TextLine *_help;
};

// A one-line text field bound to a controller, in the shared input frame,
// with an optional prefix inside the field, before what is typed ("+598", "$").
class APP_EXPORT CampoTexto : public QWidget
{
    Q_OBJECT

public:
    CampoTexto(const QString &key, TextController *controller, const QString &hint, QWidget *parent = nullptr);
    QLineEdit *field() const { return _field; }
    void setPrefix(const QString &prefix);
    QString prefix() const;
    void setHint(const QString &hint);
    // Only what matches `pattern` (one character each) can be typed.
    void setAllowed(const QString &characterClass);

private:
    QLineEdit *_field;
    FieldPrefix *_prefix;
};

// A field-like button: the label (muted while it is a placeholder) and a
// trailing icon; the whole box runs the action.
class APP_EXPORT Selector : public TapSurface
{
    Q_OBJECT

public:
    explicit Selector(std::function<void()> onTap, QWidget *parent = nullptr);
    void set(const QString &label, bool placeholder);
    QString label() const { return _label; }
    bool isPlaceholder() const { return _placeholder; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    bool _placeholder = true;
};

// A small square button of the counter.
class APP_EXPORT BotonContador : public TapSurface
{
    Q_OBJECT

public:
    BotonContador(const QString &symbol, const QString &tooltip, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _symbol;
};

// A bordered counter box: "−", the value, "+".
class APP_EXPORT Contador : public QWidget
{
    Q_OBJECT

public:
    Contador(std::function<void()> menos, std::function<void()> mas, QWidget *parent = nullptr);
    void setValue(int value);
    int value() const { return _value; }
    BotonContador *minus() const { return _minus; }
    BotonContador *plus() const { return _plus; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> _menos;
    BotonContador *_minus;
    BotonContador *_plus;
    TextLine *_valueLine;
    int _value = -1;
};

// A rounded pill: filled with the text colour when selected, else bordered.
class APP_EXPORT Chip : public TapSurface
{
    Q_OBJECT

public:
    Chip(const QString &label, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QString label() const { return _label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    bool _selected = false;
};

// Two elements a row from `twoFrom` wide, each half the row, 14 apart; else
// one a row. Rows 14 apart.
class APP_EXPORT Grilla : public QWidget
{
    Q_OBJECT

public:
    Grilla(QList<QWidget *> items, Qt::Alignment rowAlignment, int twoFrom = 600, QWidget *parent = nullptr);
    bool twoColumns() const { return _two; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int arrange(int width, bool apply) const;
    QList<QWidget *> _items;
    Qt::Alignment _alignment;
    int _twoFrom;
    mutable bool _two = false;
};

// A choice's label with "Gestionar" at its end, which runs `action`; the link
// is named `key` and read as "Gestionar " and the label.
APP_EXPORT QWidget *etiquetaConAccion(const QString &label, std::function<void()> action, const QString &key);

} // namespace nuevo_paciente
