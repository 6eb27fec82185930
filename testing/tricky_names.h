// Host names that DOS names in every way it can, for the tests of a
// directory's naming and listing.
#ifndef TAVLORIX_TESTING_TRICKY_NAMES_H_
#define TAVLORIX_TESTING_TRICKY_NAMES_H_

#include <string>
#include <vector>

namespace tavlorix {

// Long names whose aliases run past ~9 and ~99 (the stem shortens), names in
// several letter cases that share one 8.3 name, names with dots, hidden
// names, names that look like aliases, names that share their first eight
// bytes or are shorter, bytes above 127 and below 32: 22 kinds, copies of
// each, sorted, every name once.
std::vector<std::string> TrickyNames(int copies);

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_TRICKY_NAMES_H_
