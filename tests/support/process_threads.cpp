/*
 * Counts a process's threads as the entries of /proc/<pid>/task, where Linux keeps one directory
 * per thread.
 */
#include "support/process_threads.h"

#include <dirent.h>

int process_thread_count(const std::string& pid) {
  const std::string path = "/proc/" + pid + "/task";
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count;
}
