// The generated call database the desktop benchmarks share: a year of a
// million calls, 300 extensions in 30 departments (the first department
// holding 120 extensions and 400,000 calls), 40 lines, 200 code holders and
// 2,000 tariff prefixes. Made once in the working folder and kept.
#pragma once

#include <QString>

namespace bench {

// The password of the generated file.
QString GeneratedCallsPassword();

// The file's path; made on the first call when it is not there.
QString GeneratedCallDatabase();

} // namespace bench
