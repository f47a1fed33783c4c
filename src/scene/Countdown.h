// The countdown texts of the small games' labels: the wait rounded up to whole seconds.
#pragma once

#include <string>

namespace Countdown {

// Whole seconds left, rounded up; 0 for no wait (or a wait that is not a number).
int secs(double wait);
// "%dm %02ds".
std::string ms(double wait);
// "%dh %02dm %02ds".
std::string hms(double wait);
// Whole number of a data field meant as a count, at least 1: a 0 or missing count must never divide by
// zero or pay on every landing.
int at_least_one(double v);

}  // namespace Countdown
