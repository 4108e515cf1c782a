// The recovery copies that the editor looks for at start-up: the input is a
// folder of copies, path files and whatever else may lie there, written as
//
//   === NAME        a file NAME holding the lines up to the next "=== "
//   === NAME/       a folder
//   === NAME -> TO  a symbolic link to TO
//
// (slashes and NULs in names become "_"). The leftovers found are read as
// the editor reads them - summarised for the list, the copy loaded as a
// project and restored into a document that holds something else, which
// then renders - and removed;
// a second look then finds none, and nothing of an ended editor's
// unfinished writes is left.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_memory_raster.h"
#include "document/recovery_keeper.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string entry_name(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.size() > 200) name.resize(200);
  return name;
}

// Lays out the folder that the input describes.
void make_folder(const std::string& folder, const std::string& input) {
  size_t at = input.compare(0, 4, "=== ") == 0 ? 0 : input.find("\n=== ");
  int entries = 0;
  while (at != std::string::npos && entries++ < 16) {
    if (input[at] == '\n') ++at;
    const size_t line_end = input.find('\n', at);
    const std::string header = input.substr(at + 4, line_end == std::string::npos
                                                         ? std::string::npos
                                                         : line_end - at - 4);
    const size_t body = line_end == std::string::npos ? input.size() : line_end + 1;
    const size_t next =
        input.find("\n=== ", line_end == std::string::npos ? input.size() : line_end);
    const std::string contents = input.substr(body, next == std::string::npos ? std::string::npos
                                                                              : next + 1 - body);
    at = next;
    const size_t arrow = header.find(" -> ");
    if (arrow != std::string::npos) {
      const std::string name = entry_name(header.substr(0, arrow));
      if (name.empty() || name == "." || name == "..") continue;
      [[maybe_unused]] const int made =
          symlink(header.substr(arrow + 4).c_str(), (folder + "/" + name).c_str());
    } else if (!header.empty() && header.back() == '/') {
      const std::string name = entry_name(header.substr(0, header.size() - 1));
      if (name.empty() || name == "." || name == "..") continue;
      mkdir((folder + "/" + name).c_str(), 0700);
    } else {
      const std::string name = entry_name(header);
      if (name.empty() || name == "." || name == "..") continue;
      // A name taken already (by a file, a folder or a link) stays as it
      // is: never written through a link an earlier entry made, which may
      // point at any file of the machine the fuzzer runs on.
      const int fd = open((folder + "/" + name).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      [[maybe_unused]] const ssize_t written = write(fd, contents.data(), contents.size());
      close(fd);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzz::temp_file("talvoric");
  if (mkdir(folder.c_str(), 0700) != 0) fuzz::fail("cannot make the copies' folder");
  make_folder(folder, std::string(reinterpret_cast<const char*>(data), size));

  const std::vector<RECOVERY_LEFTOVER> leftovers = find_leftovers(folder);
  for (size_t i = 0; i < leftovers.size(); ++i) {
    const RECOVERY_LEFTOVER& leftover = leftovers[i];
    if (leftover.copy_path.compare(0, folder.size() + 1, folder + "/") != 0 ||
        leftover.copy_path.find('/', folder.size() + 1) != std::string::npos) {
      fuzz::fail("a leftover outside the folder");
    }
    if (leftover.project_path.size() > 4096) fuzz::fail("a project path beyond its limit");
    if (i > 0 && leftovers[i - 1].written < leftover.written) fuzz::fail("not newest first");
    struct stat st;
    if (lstat(leftover.copy_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      fuzz::fail("a leftover that is no plain file");
    }

    // Read as the offer reads it: the list's summary, then the copy itself.
    const RECOVERY_SUMMARY summary = summarise_leftover(leftover);
    CA_LIST copy;
    if (load_leftover(leftover, copy) == RECOVERY_READ::OK) {
      const long read = (copy.count() < 0 ? 0 : copy.count()) + copy.get_skipped_lines();
      if (!summary.readable || summary.attractor_lines != read) {
        fuzz::fail("the summary does not count the lines the load read");
      }
      // Restored as one step into the editor's document.
      CA_LIST document;
      document.add_line("POINT,ATTRACT,255,255,255,1,1,0.5,0.5,0.1");
      if (document.restore_state(copy.capture_state()) != 0) {
        fuzz::fail("a loaded copy cannot be restored");
      }
      std::string restored, loaded;
      if (document.project_text(restored) != copy.project_text(loaded) || restored != loaded) {
        fuzz::fail("the restored document is not the copy");
      }
      CA_MEMORY_RASTER raster(16, 12);
      document.render_all(raster, 0.0, nullptr, 250.0, nullptr, 250.0);
    }
    if (!remove_leftover(leftover)) fuzz::fail("a leftover could not be removed");
    if (access(leftover.copy_path.c_str(), F_OK) == 0) fuzz::fail("a removed copy is still there");
  }
  if (!find_leftovers(folder).empty()) fuzz::fail("leftovers found again after their removal");
  fuzz::clean_temp_dir();
  return 0;
}
