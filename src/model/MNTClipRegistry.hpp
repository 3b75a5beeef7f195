#pragma once
// The model's classes on the keyed archive's allow-list.

// Registers the clip classes (base, asset, video family, audio, transition and filter clips)
// and the archived catalogue items. Safe to call more than once.
void MNTRegisterClipClasses();
