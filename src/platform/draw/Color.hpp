#pragma once
// The drawing layer uses the foundation's colour (components in 0..1, not premultiplied).
#include "foundation/Color.hpp"

namespace draw {

using Color = foundation::Color;

}  // namespace draw
