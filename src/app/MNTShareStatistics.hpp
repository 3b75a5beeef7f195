#pragma once
// The share statistics: a walk over the shared project that reports a series of named events
// to the analytics facade. Pure apart from the facade call.
#include <string>

class MNTVideoProject;

namespace share_statistics {

// "0 - 5 Seconds" … "240 - 300 Seconds", "More than 300 Seconds"; each bound opens the next bucket.
std::string durationBucket(double seconds);
// 1 "Fade" … 7 "SlideDown", anything else "None".
std::string animationName(int code);
// The events of one share of the project, in order.
void logEventWithType(const MNTVideoProject& project, const std::string& type);

}  // namespace share_statistics
