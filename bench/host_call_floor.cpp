// The host calls that a run makes for the TIC files of an inbound directory
// and nothing else: the listing's stat of every entry, then for every file
// open, the type check, the shared lock, one read and close. Run in a working
// directory made by generate.sh (its inbound is IN):
//   g++ -O2 -o /tmp/floor bench/host_call_floor.cpp && (cd DIR && perf stat -r 7 /tmp/floor)
// It is the least any run can cost on this host, before a byte is parsed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>
int main() {
  int dfd = open("IN", O_RDONLY | O_DIRECTORY);
  DIR* d = fdopendir(dup(dfd));
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  struct stat st;
  for (auto& n : names) fstatat(dfd, n.c_str(), &st, 0);
  char buf[512];
  for (auto& n : names) {
    int fd = openat(dfd, n.c_str(), O_RDONLY | O_NONBLOCK);
    fstat(fd, &st);
    struct flock l = {};
    l.l_type = F_RDLCK;
    fcntl(fd, F_SETLK, &l);
    read(fd, buf, 512);
    close(fd);
  }
}
