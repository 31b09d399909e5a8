// The generated call database the desktop benchmarks share: a year of a
// million calls (1 January 2026 to 15 January 2027) as a real year has
// them: office hours, nights and weekends; a third incoming with mostly
// empty numbers and empty or missing codes; outgoing numbers by class
// (local, mobile 07..., long distance 0[1-6]..., international 00...,
// special) drawn from pools so that they repeat; 300 extensions in 30
// departments of 120 (department 1, about 400,000 calls), 60, 30 (about
// 86,000), 5 and three or four extensions, and extensions 400 to 404 with
// calls but no row; 40 lines; 200 code holders (a few sharing a name) of
// whom some are busy and many quiet; 2,000 tariff prefixes; phone book
// names for part of the numbers. Made once in the working folder and kept.
#pragma once

#include <QString>

namespace bench {

// The password of the generated file.
QString GeneratedCallsPassword();

// The file's path; made on the first call when it is not there.
QString GeneratedCallDatabase();

} // namespace bench
