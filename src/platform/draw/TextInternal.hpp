#pragma once
// Shared text machinery: pango is not thread-safe, so every use goes through one lock and one
// context (72 units per inch: one pango unit of size is one point, no hinting).
#include <mutex>

typedef struct _PangoContext PangoContext;

namespace draw::detail {

std::recursive_mutex& textLock();
// The shared context; call with textLock() held.
PangoContext* pangoContext();

}  // namespace draw::detail
