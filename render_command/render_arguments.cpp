/*
 * Turns the command line into an action, its settings and a list of pictures to make. Options are
 * taken in one pass, while the rules on depth, dithering and output names wait until it ends,
 * because the options they depend on may come in any order. A wrong argument clears the jobs and
 * leaves a reason, with the offending text passed through printable(). The helpers below work out
 * batch names and fitted sizes.
 */
#include "render_command/render_arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "document/text_lines.h"

namespace {

// Reads one side: decimal digits only (no sign, no blank), 1..4096.
// Where it ends in *end.
bool parse_side(const char* text, const char** end, int& side) {
  long value = 0;
  const char* p = text;
  // The value cannot overflow: the last step taken starts from at most 4096 and gives at most
  // 40969. "99999" stops growing at 9999 and is still refused, while p runs on to the end of the
  // digits.
  while (*p >= '0' && *p <= '9') {
    // Past the limit it stays past it, however many digits follow.
    if (value <= PICTURE_MAX_SIDE) value = value * 10 + (*p - '0');
    ++p;
  }
  *end = p;
  // No digits at all, as in "" or "x480", leaves p at text. Leading zeros are accepted, so "007"
  // is 7.
  if (p == text || value < 1 || value > PICTURE_MAX_SIDE) return false;
  side = static_cast<int>(value);
  return true;
}

// Reads "WxH", each side 1..4096.
bool parse_size(const char* text, int& w, int& h) {
  const char* end = nullptr;
  // In "640x480" the first side ends at the x and the second has to end at the NUL, so "640x480x"
  // fails. The width may already be stored when the height is refused.
  if (!parse_side(text, &end, w) || (*end != 'x' && *end != 'X')) return false;
  const char* const second = end + 1;
  return parse_side(second, &end, h) && *end == '\0';
}

const std::string kSideLimits = " (each side a whole number from 1 to 4096)";

}  // namespace

RENDER_ARGUMENTS parse_render_arguments(int argc, const char* const* argv) {
  RENDER_ARGUMENTS out;
  // Returns a copy of out, in which the options read so far stay set; only the jobs are emptied.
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
        return usage("size '" + printable(argv[i]) + "' is not WIDTHxHEIGHT" + kSideLimits);
      }
      // The same test stands under --fit, so the pair is refused in either order. A fit of 0 can
      // mean "none" because parse_side() refuses 0.
      if (out.fit != 0) return usage("--size and --fit cannot be combined");
      out.size_given = true;
    } else if (arg == "--fit") {
      if (i + 1 >= argc) return usage("--fit needs the side of a square, such as 256");
      const char* end = nullptr;
      int side = 0;
      if (!parse_side(argv[++i], &end, side) || *end != '\0') {
        return usage("--fit '" + printable(argv[i]) + "' is not a whole number from 1 to 4096");
      }
      if (out.size_given) return usage("--size and --fit cannot be combined");
      out.fit = side;
    } else if (arg == "--format") {
      if (i + 1 >= argc) return usage("--format needs one of bmp, pcx, tga, png");
      // The lookup takes a file name, so the bare format is dressed up as one: "png" is looked up
      // as "x.png".
      const std::string probe = std::string("x.") + argv[++i];
      if (!stream_format_of(probe.c_str(), batch_format)) {
        return usage("format '" + printable(argv[i]) + "' is not bmp, pcx, tga or png");
      }
      format_given = true;
    } else if (arg == "--depth") {
      if (i + 1 >= argc) return usage("--depth needs 8 or 16");
      const std::string value = argv[++i];
      if (value != "8" && value != "16") {
        return usage("depth '" + printable(value) + "' is not 8 or 16");
      }
      out.depth = value == "16" ? 16 : 8;
    } else if (arg == "--dither") {
      out.dither = true;
    } else if (arg == "--out-dir") {
      // Refusing an empty folder here is what allows out_dir.back() further down.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage("--out-dir needs a folder");
      out.out_dir = argv[++i];
      out.batch = true;
    } else if (arg == "--") {
      // Everything after "--" is a name, so a project whose name starts with a dash can still be
      // given.
      for (++i; i < argc; ++i) positional.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage("unknown option " + printable(arg));
    } else {
      positional.push_back(arg);
    }
  }

  // 16 bits a channel are kept by PNG alone, and are dithered by nothing.
  if (out.depth == 16 && out.dither) {
    return usage("--dither is for 8-bit pictures; --depth 16 keeps 16 bits a channel");
  }
  const auto refuse_depth = [&](STREAM_FORMAT format) {
    return usage(std::string("--depth 16 needs a PNG picture; ") + stream_extension(format) +
                 " keeps 8 bits a channel");
  };
  if (!out.batch) {
    if (format_given) return usage("--format goes with --out-dir");
    if (positional.size() > 2) return usage("too many arguments");
    if (positional.size() != 2) return usage("a project and an output file are needed");
    RENDER_JOB job{positional[0], positional[1], STREAM_BMP};
    if (!stream_format_of(job.output.c_str(), job.format)) {
      // The job is still added below, so the caller can name the output that was not recognised.
      out.action = RENDER_ARGUMENTS::UNKNOWN_TYPE;
    } else if (out.depth == 16 && job.format != STREAM_PNG) {
      return refuse_depth(job.format);
    }
    out.jobs.push_back(job);
    return out;
  }
  if (positional.empty()) return usage("--out-dir needs at least one project");
  if (out.depth == 16 && batch_format != STREAM_PNG) return refuse_depth(batch_format);
  // Both "out" and "out/" become "out/", so project "a/b.c" in PNG format goes to "out/b.png".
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
    // Room for the backslash, the x, two hex digits and the NUL: 0x1B becomes \x1B.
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
    // 0xC2 0x85 is U+0085 and is escaped; 0xC2 0xA0 is the first pair after the control range and
    // passes.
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

void fitted_size(int doc_w, int doc_h, int side, int& w, int& h) {
  // Limiting the sides to at least 1 also keeps the divisions below from dividing by zero.
  const long long dw = limit_picture_side(doc_w);
  const long long dh = limit_picture_side(doc_h);
  const long long n = limit_picture_side(side);
  if (dw >= dh) {
    w = static_cast<int>(n);
    // Adding half the divisor rounds to the nearest: 640x480 in 256 gives 246400 / 1280, so 192.
    // For 4096x1 the quotient is 0, which the limit raises to 1.
    h = limit_picture_side(static_cast<long>((2 * n * dh + dw) / (2 * dw)));
  } else {
    h = static_cast<int>(n);
    w = limit_picture_side(static_cast<long>((2 * n * dw + dh) / (2 * dh)));
  }
}

std::string stem_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A dot in first place is part of the name, so ".abc" stays whole; "a.b.c" loses just ".c".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}
