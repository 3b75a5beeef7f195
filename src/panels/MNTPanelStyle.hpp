#pragma once
// The colours, fonts, texts and name rule that every tool panel shares.
#include <string>

#include "foundation/Time.hpp"
#include "ui/Color.hpp"
#include "ui/Drawing.hpp"

namespace mntpanels {

// App colour n (white for a type without a colour).
ui::Color appColor(int type);
// The default and the new app font at a point size.
ui::Font appFont(double size);
ui::Font newAppFont(double size);
// The localized text (capitalised word by word).
std::string localized(const std::string& key);
// A format taken at run time (a localized one) filled with one number, in the C locale.
std::string formatNumber(const std::string& format, double value);
std::string formatInteger(const std::string& format, int value);
// A clip's name as a panel title shows it: 15 characters or more are cut to their first 15 and
// "..." follows; the result is upper-cased. Counted in characters, not bytes.
std::string titleName(const std::string& name);
// The text in capitals (UTF-8 aware).
std::string upperCased(const std::string& text);
// Seconds of a time; 0 for a time that is not a number (a field never set).
double secondsOf(const foundation::Time& time);

}  // namespace mntpanels
