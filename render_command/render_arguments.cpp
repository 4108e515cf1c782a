#include "render_command/render_arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "document/text_lines.h"

namespace {

// Reads "WxH" with two decimal numbers; each is then limited to 1..4096.
bool parse_size(const char* text, int& w, int& h) {
  char* end = nullptr;
  errno = 0;
  const long pw = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  const long ph = std::strtol(second, &end, 10);
  if (end == second || *end != '\0') return false;
  w = limit_picture_side(pw);
  h = limit_picture_side(ph);
  return true;
}

}  // namespace

RENDER_ARGUMENTS parse_render_arguments(int argc, const char* const* argv) {
  RENDER_ARGUMENTS out;
  auto usage = [&out](const std::string& reason) {
    out.action = RENDER_ARGUMENTS::USAGE;
    out.reason = reason;
    out.jobs.clear();
    return out;
  };
  std::vector<std::string> positional;
  bool format_given = false;
  STREAM_FORMAT batch_format = STREAM_PNG;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      out.action = RENDER_ARGUMENTS::HELP;
      return out;
    }
    if (arg == "--version") {
      out.action = RENDER_ARGUMENTS::VERSION;
      return out;
    }
    if (arg == "--size") {
      if (i + 1 >= argc) return usage("--size needs a value such as 640x480");
      if (!parse_size(argv[++i], out.w, out.h)) {
        return usage(std::string("size '") + argv[i] + "' is not WIDTHxHEIGHT");
      }
      out.size_given = true;
    } else if (arg == "--format") {
      if (i + 1 >= argc) return usage("--format needs one of bmp, pcx, tga, png");
      const std::string probe = std::string("x.") + argv[++i];
      if (!stream_format_of(probe.c_str(), batch_format)) {
        return usage(std::string("format '") + argv[i] + "' is not bmp, pcx, tga or png");
      }
      format_given = true;
    } else if (arg == "--out-dir") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage("--out-dir needs a folder");
      out.out_dir = argv[++i];
      out.batch = true;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) positional.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }

  if (!out.batch) {
    if (format_given) return usage("--format goes with --out-dir");
    if (positional.size() > 2) return usage("too many arguments");
    if (positional.size() != 2) return usage("a project and an output file are needed");
    RENDER_JOB job{positional[0], positional[1], STREAM_BMP};
    if (!stream_format_of(job.output.c_str(), job.format)) {
      out.action = RENDER_ARGUMENTS::UNKNOWN_TYPE;
    }
    out.jobs.push_back(job);
    return out;
  }
  if (positional.empty()) return usage("--out-dir needs at least one project");
  const std::string folder = out.out_dir.back() == '/' ? out.out_dir : out.out_dir + "/";
  for (const std::string& p : positional) {
    out.jobs.push_back(RENDER_JOB{p, folder + stem_of(p) + "." + stream_extension(batch_format),
                                  batch_format});
  }
  return out;
}

std::string printable(const std::string& name) {
  std::string out;
  auto escape = [&out](unsigned char c) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", c);
    out += text;
  };
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole, shortest UTF-8 sequence of a character other than a C1
    // control passes unchanged; anything else byte by byte as escapes.
    const size_t length = utf8_sequence_length(name, i);
    bool whole = length > 1;
    if (whole && length == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) {
      whole = false;  // U+0080..U+009F
    }
    if (!whole) {
      escape(c);
      ++i;
      continue;
    }
    out.append(name, i, length);
    i += length;
  }
  return out;
}

std::string stem_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}
