#pragma once
// Input events as the view tree sees them: touches (from the mouse button, or SDL touch fingers),
// wheel steps with modifiers, keys and text. Locations are in window points.
#include <memory>
#include <string>
#include <vector>

#include "ui/Types.hpp"

namespace ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

struct Touch {
    long id { 0 };
    TouchPhase phase { TouchPhase::Began };
    Point location;          // window points
    Point previousLocation;  // window points
    int tapCount { 1 };
    double timestamp { 0 };
    View* view { nullptr };
    Window* window { nullptr };
    // Recognizers that see this touch, from the hit view outwards.
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers;
    bool deliveredToView { true };

    Point locationInView(const View* v) const;
    Point previousLocationInView(const View* v) const;
};

enum Modifier : unsigned { ModifierNone = 0, ModifierShift = 1, ModifierControl = 2, ModifierAlt = 4, ModifierSuper = 8 };

enum class Key {
    Unknown = 0,
    Return,
    Escape,
    Backspace,
    Delete,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    A,
    C,
    V,
    X,
};

class Event {
public:
    enum class Type { Touches = 1, Key, Text };
    Type type { Type::Touches };
    double timestamp { 0 };
    unsigned modifiers { 0 };
    Key key { Key::Unknown };
    std::string text;
    std::vector<Touch*> allTouches;
};

}  // namespace ui
