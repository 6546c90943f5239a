/*
 * Finds components by name and reads or writes their properties as text. findProperty looks first
 * at the properties a form defined itself, then at the standard names on widgets and actions, and
 * last at the Qt properties of the class. Each result is a PropertyText built from a getter and a
 * setter that hold a plain pointer to the component, so it must not be used after the component is
 * gone. Properties that point to objects lead back into findProperty and findComponent.
 */
#include "ui/FormProperties.h"

#include "ui/VclText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

namespace sa::ui {
namespace {

using Getter = std::function<QString()>;
using Setter = std::function<bool(const QString&)>;

// Stores no value of its own: each call to text or setText runs the function on the live
// component. setText returns what the setter reports, false for text it refused.
class FunctionProperty : public PropertyText {
public:
    FunctionProperty(Getter get, Setter set) : m_get(std::move(get)), m_set(std::move(set)) {}
    QString text() const override { return m_get(); }
    bool setText(const QString& text) override { return m_set(text); }

private:
    Getter m_get;
    Setter m_set;
};

std::unique_ptr<PropertyText> make(Getter get, Setter set) {
    return std::make_unique<FunctionProperty>(std::move(get), std::move(set));
}

// The properties a form defined for one component; a child of that component, so it
// goes with it.
class DefinedProperties : public QObject {
public:
    explicit DefinedProperties(QObject* component) : QObject(component) {}
    QHash<QString, std::pair<Getter, Setter>> properties;  // by lower-case name
};

// Searches the direct children with dynamic_cast, because DefinedProperties has no Q_OBJECT macro
// and qobject_cast could not tell it apart. With create false a lookup leaves the component
// unchanged and may return null.
DefinedProperties* definitionsOf(QObject* component, bool create) {
    for (QObject* child : component->children())
        if (auto* d = dynamic_cast<DefinedProperties*>(child))
            return d;
    return create ? new DefinedProperties(component) : nullptr;
}

// Accepts a whole decimal number with blanks around it: " 12 " gives 12, while "12.5", empty text
// or a number too large for int gives nothing.
std::optional<int> intFromText(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isName(const QString& name, const char* candidate) {
    return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
}

// ---- the standard names on the standard controls ----

QRect layoutRect(const QWidget* w) {
    // A maximized, minimized or full-screen window reports the rectangle it returns to, not the
    // one it covers now. Without a valid one, the current geometry is used.
    if (w->isWindow() &&
        (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
        w->normalGeometry().isValid())
        return w->normalGeometry();
    return w->geometry();
}

// `which` selects the part of the rectangle: 0 left, 1 top, 2 width, 3 height. The same numbers
// index the array in the getter and the cases in the setter, so both must change together.
std::unique_ptr<PropertyText> geometryProperty(QWidget* w, int which) {
    return make(
        [w, which] {
            const QRect r = layoutRect(w);
            const int values[] = {r.x(), r.y(), r.width(), r.height()};
            return QString::number(values[which]);
        },
        [w, which](const QString& text) {
            const std::optional<int> v = intFromText(text);
            if (!v)
                return false;
            // The setter starts from the whole current rectangle, as setGeometry needs all four
            // values and three of them have to stay as they are.
            QRect r = layoutRect(w);
            switch (which) {
                case 0:
                    // moveLeft keeps the width. With x 10 and width 100, setting 30 gives x 30 and
                    // width 100, whereas setLeft would hold the right edge and shrink the width to
                    // 80.
                    r.moveLeft(*v);
                    break;
                case 1:
                    r.moveTop(*v);
                    break;
                case 2:
                    r.setWidth(*v);
                    break;
                default:
                    r.setHeight(*v);
                    break;
            }
            w->setGeometry(r);
            return true;
        });
}

std::unique_ptr<PropertyText> windowStateProperty(QWidget* w) {
    return make(
        [w] {
            const Qt::WindowStates s = w->windowState();
            // Minimized is tested first because a window can carry the minimized and maximized
            // flags together. A full-screen window without either flag reads as wsNormal.
            if (s & Qt::WindowMinimized)
                return QStringLiteral("wsMinimized");
            if (s & Qt::WindowMaximized)
                return QStringLiteral("wsMaximized");
            return QStringLiteral("wsNormal");
        },
        [w](const QString& text) {
            const QString t = text.trimmed();
            // Each assignment replaces the whole set of state flags, so wsNormal also ends full
            // screen. Unknown text changes nothing and returns false.
            if (isName(t, "wsNormal"))
                w->setWindowState(Qt::WindowNoState);
            else if (isName(t, "wsMinimized"))
                w->setWindowState(Qt::WindowMinimized);
            else if (isName(t, "wsMaximized"))
                w->setWindowState(Qt::WindowMaximized);
            else
                return false;
            return true;
        });
}

// Font and text colour travel together in one text, the colour being taken from the WindowText
// role.
std::unique_ptr<PropertyText> fontProperty(QWidget* w) {
    return make([w] { return vcl::fontText(w->font(), w->palette().color(QPalette::WindowText)); },
                [w](const QString& text) {
                    // applyFontText works on copies, so a refused text leaves the widget's font
                    // and palette as they were.
                    QFont font = w->font();
                    QColor color = w->palette().color(QPalette::WindowText);
                    if (!vcl::applyFontText(text, font, color))
                        return false;
                    w->setFont(font);
                    QPalette palette = w->palette();
                    // Controls draw their text with different palette roles: labels with
                    // WindowText, edit fields with Text, buttons with ButtonText. Setting the
                    // three makes the colour take effect whatever the control is.
                    for (QPalette::ColorRole role :
                         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                        palette.setColor(role, color);
                    w->setPalette(palette);
                    return true;
                });
}

// For properties that take any string: the setter has no way to refuse, so writing reports
// success.
template <typename Get, typename Set>
std::unique_ptr<PropertyText> textProperty(Get get, Set set) {
    return make([get] { return get(); },
                [set](const QString& text) {
                    set(text);
                    return true;
                });
}

// Text that is not a whole number is refused before `set` runs; after that `set` decides the
// result.
std::unique_ptr<PropertyText> intProperty(std::function<int()> get, std::function<bool(int)> set) {
    return make([get] { return QString::number(get()); },
                [set](const QString& text) {
                    const std::optional<int> v = intFromText(text);
                    return v && set(*v);
                });
}

// Maps a standard name to the matching Qt calls for the control's class. Null means that the name
// is not handled for this control, and findProperty goes on to the Qt properties. "Text" on a
// QLabel, for example, gets no match here and is found there as the label's own text property.
// Names such as Font or Enabled also exist in Qt, and this earlier match takes precedence over
// them.
std::unique_ptr<PropertyText> standardWidgetProperty(QWidget* w, const QString& name) {
    if (isName(name, "Left"))
        return geometryProperty(w, 0);
    if (isName(name, "Top"))
        return geometryProperty(w, 1);
    if (isName(name, "Width"))
        return geometryProperty(w, 2);
    if (isName(name, "Height"))
        return geometryProperty(w, 3);
    // A child widget has no window state of its own to set, so the name is left unhandled for it.
    if (isName(name, "WindowState") && w->isWindow())
        return windowStateProperty(w);
    if (isName(name, "Visible"))
        return make(
            [w] {
                // The control's own flag: a child of a window not shown yet is visible
                // unless it was hidden itself.
                return vcl::boolText(w->isWindow() || !w->parentWidget()
                                         ? w->isVisible()
                                         : w->isVisibleTo(w->parentWidget()));
            },
            [w](const QString& t) {
                // boolFromText yields a plain bool, so no text is refused here.
                w->setVisible(vcl::boolFromText(t));
                return true;
            });
    // Reads the control's own flag rather than isEnabled, which is also false when a parent is
    // disabled. A control inside a disabled panel thus still reads as enabled unless it was
    // disabled itself.
    if (isName(name, "Enabled"))
        return make([w] { return vcl::boolText(!w->testAttribute(Qt::WA_ForceDisabled)); },
                    [w](const QString& t) {
                        w->setEnabled(vcl::boolFromText(t));
                        return true;
                    });
    if (isName(name, "Font"))
        return fontProperty(w);
    if (isName(name, "Cursor"))
        return make([w] { return vcl::cursorText(w->cursor().shape()); },
                    [w](const QString& t) {
                        const auto shape = vcl::cursorFromText(t);
                        // Text that names no known cursor leaves the present one in place and
                        // returns false.
                        if (shape)
                            w->setCursor(*shape);
                        return shape.has_value();
                    });
    // The class decides which text is the caption. The window title comes last, so a label or
    // button shown as a window of its own still gives its own text.
    if (isName(name, "Caption")) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return textProperty([b] { return b->text(); },
                                [b](const QString& t) { b->setText(t); });
        if (auto* l = qobject_cast<QLabel*>(w))
            return textProperty([l] { return l->text(); },
                                [l](const QString& t) { l->setText(t); });
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return textProperty([g] { return g->title(); },
                                [g](const QString& t) { g->setTitle(t); });
        if (w->isWindow())
            return textProperty([w] { return w->windowTitle(); },
                                [w](const QString& t) { w->setWindowTitle(t); });
    }
    if (isName(name, "Text")) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return textProperty([e] { return e->text(); },
                                [e](const QString& t) { e->setText(t); });
        if (auto* c = qobject_cast<QComboBox*>(w))
            return make([c] { return c->currentText(); },
                        [c](const QString& t) {
                            // An editable box takes any text, whether or not it is in the list.
                            if (c->isEditable()) {
                                c->setEditText(t);
                                return true;
                            }
                            // A fixed list can show just its own items. findText compares the
                            // whole text with regard to case by default; without a match the
                            // selection stays and the write is refused.
                            const int i = c->findText(t);
                            if (i < 0)
                                return false;
                            c->setCurrentIndex(i);
                            return true;
                        });
        if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            return textProperty([e] { return e->toPlainText(); },
                                [e](const QString& t) { e->setPlainText(t); });
        if (auto* e = qobject_cast<QTextEdit*>(w))
            return textProperty([e] { return e->toPlainText(); },
                                [e](const QString& t) { e->setPlainText(t); });
    }
    if (isName(name, "ItemIndex")) {
        if (auto* c = qobject_cast<QComboBox*>(w))
            return intProperty([c] { return c->currentIndex(); },
                               [c](int i) {
                                   // An index past the end clears the selection: with 3 items, 2
                                   // selects the last one and 5 becomes -1. The write succeeds in
                                   // both cases.
                                   c->setCurrentIndex(i < c->count() ? i : -1);
                                   return true;
                               });
        if (auto* l = qobject_cast<QListWidget*>(w))
            return intProperty([l] { return l->currentRow(); },
                               [l](int i) {
                                   l->setCurrentRow(i);
                                   return true;
                               });
        // Covers the other item views, such as trees and tables; QListWidget is also an item view
        // and is taken by the case above.
        if (auto* v = qobject_cast<QAbstractItemView*>(w))
            return intProperty([v] { return v->currentIndex().row(); },
                               [v](int i) {
                                   // A view without a model has no index to build, so the write is
                                   // refused.
                                   if (!v->model())
                                       return false;
                                   // Rows are counted below the view's root index, in column 0.
                                   v->setCurrentIndex(v->model()->index(i, 0, v->rootIndex()));
                                   return true;
                               });
    }
    // The name stands for the value of a spin box, a slider or scroll bar, or a progress bar. True
    // means that the text was a number, not that the control took it unchanged: with a range of 0
    // to 100, writing 150 sets a spin box or slider to 100, while a progress bar ignores it.
    if (isName(name, "Position")) {
        if (auto* s = qobject_cast<QSpinBox*>(w))
            return intProperty([s] { return s->value(); },
                               [s](int v) {
                                   s->setValue(v);
                                   return true;
                               });
        if (auto* s = qobject_cast<QAbstractSlider*>(w))
            return intProperty([s] { return s->value(); },
                               [s](int v) {
                                   s->setValue(v);
                                   return true;
                               });
        if (auto* p = qobject_cast<QProgressBar*>(w))
            return intProperty([p] { return p->value(); },
                               [p](int v) {
                                   p->setValue(v);
                                   return true;
                               });
    }
    return nullptr;
}

// Actions are not widgets, so they have their own short list; other names fall through to
// QAction's Qt properties.
std::unique_ptr<PropertyText> standardActionProperty(QAction* a, const QString& name) {
    if (isName(name, "Caption"))
        return textProperty([a] { return a->text(); }, [a](const QString& t) { a->setText(t); });
    return nullptr;
}

// ---- Qt properties by type ----

QObject* rootOf(QObject* o) {
    // Climbs to the topmost parent, so that a component name can be looked up in the whole object
    // tree and not just below the object that holds the property.
    while (o->parent())
        o = o->parent();
    return o;
}

std::unique_ptr<PropertyText> metaProperty(QObject* object, const QMetaProperty& p);

// objectText and applyObjectText identify values by position alone, so both take their order from
// this list. Sorting without regard to case makes it independent of the order of declaration.
// Adding or renaming a property of a class can shift the positions in texts written earlier.
QStringList sortedPropertyNames(const QObject* object) {
    QStringList names;
    const QMetaObject* mo = object->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // Takes what can be both read and written and is marked as stored. objectName is left out
        // because it identifies the object and findComponent relies on it.
        if (p.isReadable() && p.isWritable() && p.isStored() &&
            qstrcmp(p.name(), "objectName") != 0)
            names << QString::fromLatin1(p.name());
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// Writes an object's values without their names, joined by '|'. Two integer properties with the
// values 3 and 1 give "3|1", in the order of their sorted names.
QString objectText(QObject* object) {
    QStringList parts;
    for (const QString& name : sortedPropertyNames(object))
        if (auto p = findProperty(object, name))
            parts << p->text();
    return parts.join(QLatin1Char('|'));
}

bool applyObjectText(QObject* object, const QString& text) {
    const QStringList names = sortedPropertyNames(object);
    // Empty text still splits into one empty field, which is then offered to the first property.
    const QStringList fields = text.split(QLatin1Char('|'));
    // Stops at the shorter of the two lists: missing fields leave the later properties unchanged
    // and surplus fields are ignored.
    for (int i = 0; i < fields.size() && i < names.size(); ++i) {
        auto p = findProperty(object, names.at(i));
        // The first refused field ends the work, and the fields before it stay written.
        if (!p || !p->setText(fields.at(i)))
            return false;
    }
    return true;
}

QString enumText(const QMetaEnum& e, int value) {
    // A plain enum has one key for its value. valueToKey returns null for a value without a key,
    // which becomes empty text.
    if (!e.isFlag())
        return QString::fromLatin1(e.valueToKey(value));
    QStringList members;
    for (int i = 0; i < e.keyCount(); ++i) {
        const int bit = e.value(i);
        // Lists single-bit keys only; bit & (bit - 1) is zero just for powers of two. With keys
        // A=1, B=2 and AB=3, the value 3 gives A and B: for AB, 3 & 2 is 2, so the combined key is
        // skipped. A zero key is skipped too, as no bit could show it.
        if (bit != 0 && (bit & (bit - 1)) == 0 && (value & bit))
            members << QString::fromLatin1(e.key(i));
    }
    return vcl::setText(members);
}

// The reverse of enumText. A flag type combines its members with "or" and gives 0 when the text
// has none, so it always yields a value; a plain enum gives nothing for an unknown key.
std::optional<int> enumFromText(const QMetaEnum& e, const QString& text) {
    if (e.isFlag()) {
        QStringList names;
        for (int i = 0; i < e.keyCount(); ++i)
            names << QString::fromLatin1(e.key(i));
        int value = 0;
        for (const QString& member : vcl::setMembers(names, text))
            value |= e.keyToValue(member.toLatin1().constData());
        return value;
    }
    const QString t = text.trimmed();
    // Keys are compared without regard to case, and the first match wins.
    for (int i = 0; i < e.keyCount(); ++i)
        if (t.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return e.value(i);
    return std::nullopt;
}

// Chooses the text form by the property's type and returns null for types that have none. The
// lambdas copy the QMetaProperty, which is a light handle to the class's static data, and keep the
// object as a pointer.
std::unique_ptr<PropertyText> metaProperty(QObject* object, const QMetaProperty& p) {
    auto write = [object, p](const QVariant& v) { return p.write(object, v); };
    // Enums are taken before the switch, since their meta type is the enum's own and matches none
    // of the built-in cases.
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        return make([object, p, e] { return enumText(e, p.read(object).toInt()); },
                    [write, e](const QString& t) {
                        const std::optional<int> v = enumFromText(e, t);
                        // QMetaProperty::write accepts an int for an enum or flag property, so the
                        // value needs no conversion to the enum's type.
                        return v && write(*v);
                    });
    }
    const QMetaType type = p.metaType();
    switch (type.id()) {
        case QMetaType::Bool:
            return make([object, p] { return vcl::boolText(p.read(object).toBool()); },
                        [write](const QString& t) { return write(vcl::boolFromText(t)); });
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return make([object, p] { return p.read(object).toString(); },
                        [write, type](const QString& t) {
                            // One parser serves the integer types: the text is read as qlonglong,
                            // then converted to the property's own type before the write. Text
                            // that is not a whole number is refused.
                            bool ok = false;
                            const qlonglong v = t.trimmed().toLongLong(&ok);
                            if (!ok)
                                return false;
                            QVariant value(v);
                            return value.convert(type) && write(value);
                        });
        case QMetaType::Char:
        case QMetaType::QChar:
            return make([object, p] { return QString(p.read(object).toChar()); },
                        [write, type](const QString& t) {
                            // Just the first character is used, so "abc" writes 'a'; empty text
                            // has none and is refused.
                            if (t.isEmpty())
                                return false;
                            QVariant value(t.at(0));
                            return value.convert(type) && write(value);
                        });
        case QMetaType::Double:
        case QMetaType::Float:
            // Fifteen significant digits give back a short decimal as it was typed: 0.1 reads as
            // "0.1", where seventeen would show 0.10000000000000001.
            return make([object, p] { return QString::number(p.read(object).toDouble(), 'g', 15); },
                        [write, type](const QString& t) {
                            bool ok = false;
                            QVariant value(t.trimmed().toDouble(&ok));
                            return ok && value.convert(type) && write(value);
                        });
        case QMetaType::QString:
            return make([object, p] { return p.read(object).toString(); },
                        [write](const QString& t) { return write(t); });
        case QMetaType::QStringList:
            return make([object, p] { return vcl::listText(p.read(object).toStringList()); },
                        [write](const QString& t) { return write(vcl::listFromText(t)); });
        case QMetaType::QColor:
            return make([object, p] { return vcl::colorText(p.read(object).value<QColor>()); },
                        [write](const QString& t) {
                            // Text that colorFromText does not recognize leaves the property
                            // untouched.
                            const std::optional<QColor> c = vcl::colorFromText(t);
                            return c && write(*c);
                        });
        case QMetaType::QFont:
            return make(
                [object, p] {
                    // A QFont property has no colour, but the text form includes one; the
                    // application's text colour fills that place.
                    return vcl::fontText(p.read(object).value<QFont>(),
                                         QGuiApplication::palette().color(QPalette::WindowText));
                },
                [object, p, write](const QString& t) {
                    // Starts from the present font, which applyFontText then changes. The colour
                    // it reads has nowhere to go in a QFont property and is dropped.
                    QFont font = p.read(object).value<QFont>();
                    QColor ignored;
                    return vcl::applyFontText(t, font, ignored) && write(font);
                });
        case QMetaType::QCursor:
            return make(
                [object, p] { return vcl::cursorText(p.read(object).value<QCursor>().shape()); },
                [write](const QString& t) {
                    const auto shape = vcl::cursorFromText(t);
                    return shape && write(QCursor(*shape));
                });
        default:
            break;
    }
    // Reached by types without a case above. A pointer to a QObject is shown by the name of the
    // object it holds or, if that has no name, by the object's own values; a null pointer gives
    // empty text.
    if (type.flags() & QMetaType::PointerToQObject) {
        return make(
            [object, p] {
                QObject* held = p.read(object).value<QObject*>();
                if (!held)
                    return QString();
                return held->objectName().isEmpty() ? objectText(held) : held->objectName();
            },
            [object, p, write](const QString& t) {
                // A component name is tried first, over the whole tree, and makes the property
                // point to that component.
                if (QObject* named = findComponent(rootOf(object), t.trimmed())) {
                    QVariant value = QVariant::fromValue(named);
                    // The conversion fails when the component is not of the class that the
                    // property expects, and then nothing is written.
                    return value.convert(p.metaType()) && write(value);
                }
                // Text that names no component is applied to the values of the object already
                // held, which stays in place. Without a held object the write is refused.
                QObject* held = p.read(object).value<QObject*>();
                return held && applyObjectText(held, t);
            });
    }
    return nullptr;
}

}  // namespace

// Looks at the owner itself and then at its descendants at any depth, without regard to case. When
// several objects share a name, the first one found is returned. An empty name gives null, so
// unnamed objects, among them the DefinedProperties children, are never matched.
QObject* findComponent(QObject* owner, const QString& name) {
    if (!owner || name.isEmpty())
        return nullptr;
    if (owner->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return owner;
    const QList<QObject*> all = owner->findChildren<QObject*>();
    for (QObject* o : all)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

std::unique_ptr<PropertyText> findProperty(QObject* component, const QString& name) {
    if (!component || name.isEmpty())
        return nullptr;
    // A form's own definitions come first and can therefore replace a standard or Qt property of
    // the same name. The functions are copied into the result, which keeps working if the name is
    // defined again later.
    if (DefinedProperties* defined = definitionsOf(component, false)) {
        auto it = defined->properties.constFind(name.toLower());
        if (it != defined->properties.cend())
            return make(it->first, it->second);
    }
    if (auto* w = qobject_cast<QWidget*>(component))
        if (auto p = standardWidgetProperty(w, name))
            return p;
    if (auto* a = qobject_cast<QAction*>(component))
        if (auto p = standardActionProperty(a, name))
            return p;
    const QMetaObject* mo = component->metaObject();
    // Last resort: the Qt properties, including inherited ones. Unlike sortedPropertyNames, this
    // also accepts objectName and properties not marked as stored. The first name that matches
    // settles the result, which is null if its type has no text form.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.isReadable() && p.isWritable() &&
            QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) == 0)
            return metaProperty(component, p);
    }
    return nullptr;
}

// `component` must not be null, as its child list is searched at once. Names are kept in lower
// case, the form findProperty looks up, and defining a name again replaces the earlier pair. The
// functions live as long as the component, so whatever they refer to must last as long too.
void defineProperty(QObject* component, const QString& name, std::function<QString()> get,
                    std::function<bool(const QString&)> set) {
    definitionsOf(component, true)
        ->properties.insert(name.toLower(), {std::move(get), std::move(set)});
}

}  // namespace sa::ui
