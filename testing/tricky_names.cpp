#include "testing/tricky_names.h"

#include <algorithm>

namespace tavlorix {

std::vector<std::string> TrickyNames(int copies) {
  std::vector<std::string> names;
  for (int i = 0; i < copies; ++i) {
    std::string n = std::to_string(i);
    for (std::string name : {"nodelist.z" + n + ".tic",
                             "TK" + n + ".TIC",
                             "tk" + n + ".tic",
                             "Tk" + n + ".Tic",
                             ".hidden" + n,
                             "a.b.c" + n,
                             "abc" + n + ".",
                             "longna~" + n + ".txt",
                             "longname_" + n + ".txt",
                             "x y" + n + ".t~1",
                             "caf\xc3\xa9" + n + ".txt",
                             "\xff" + n,
                             "a\x01" + n,
                             "abcdefgh" + n,
                             "abcdefg" + n,
                             "ABCDEFGH." + n,
                             n,
                             "  lead" + n,
                             "a+b" + n,
                             "..x" + n,
                             "abcdefghijklmnop" + n + "z",
                             "_" + n + ".~~~~"}) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace tavlorix
