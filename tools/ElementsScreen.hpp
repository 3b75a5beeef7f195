#pragma once
// The "elements" screen of montaro-render: the elements overlay over a still preview frame of a
// small project (a title, a picture and a fitted effect box; the picture selected, the grid up).
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/ViewController.hpp"

struct ElementsScreen {
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<void> keepAlive;
    // "select CLIPID": the element of that clip becomes the selected one.
    std::function<bool(const std::string&)> select;
};

ElementsScreen makeElementsScreen();
