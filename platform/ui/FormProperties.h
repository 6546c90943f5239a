#pragma once
// Reading and writing a form's component properties as text, by the names the
// stored form settings use.
//
// A component is found by its object name, without regard to case: the owner itself
// when the name is the owner's, else the first descendant of that name. A property is
// found, without regard to case, in this order:
// 1. a property the form defined for that component (defineProperty), the explicit
//    table for what neither of the next two covers (a toolbar's label mode, a font
//    chooser's font);
// 2. the standard names of the original forms on the standard controls: "Left",
//    "Top", "Width", "Height", "WindowState" ("wsNormal", "wsMinimized",
//    "wsMaximized") of a window, "Visible" and "Enabled" (the control's own flag,
//    whatever its parents'), "Font" (with the text colour), "Cursor", "Caption",
//    "Text", "ItemIndex" (combo boxes and lists), "Position" (spin boxes, sliders,
//    progress bars), "Checked" (buttons and actions);
// 3. the object's Qt properties, converted by their type in the formats of VclText.h:
//    integers in decimal, colours and cursors by identifier, booleans, characters,
//    enumerations by name, flags as sets, floating point, texts, lists of texts,
//    fonts, and objects (a component by its name; reading a name that is no component
//    applies the text to the object held, its properties in alphabetical order
//    joined with "|").
// Setting a text that cannot be converted leaves the property unchanged and answers
// false.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace sa::ui {

class PropertyText {
public:
    virtual ~PropertyText() = default;
    virtual QString text() const = 0;
    // False when the text cannot be converted; the property is then unchanged.
    virtual bool setText(const QString& text) = 0;
};

// The component named `name` under `owner`, or null.
QObject* findComponent(QObject* owner, const QString& name);
// The property `name` of `component` as text, or null when it has none of that name.
std::unique_ptr<PropertyText> findProperty(QObject* component, const QString& name);

// Defines (or replaces) a property of `component` for the form settings; the
// definition lives as long as the component.
void defineProperty(QObject* component, const QString& name, std::function<QString()> get,
                    std::function<bool(const QString&)> set);

}  // namespace sa::ui
