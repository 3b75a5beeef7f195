#pragma once
// The base of the app's own views.
#include "ui/View.hpp"

class MNTBaseView : public ui::View {
public:
    using ui::View::View;
};
