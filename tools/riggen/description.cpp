/*
 * Parses the line-based description into sections of parts and drops. Each line is stripped of its
 * comment, split into words and handed to one handler chosen by its first word. Handlers share
 * state: a colour line extends the palette, a pet or outfit line opens a section, and part and
 * drop lines add to the section opened last, so the order of lines matters. The first handler to
 * fail stores a message with the current line number and ends the reading, and no partial
 * description is returned.
 */
#include "description.h"

#include <charconv>
#include <map>
#include <sstream>

#include "main/catalogue.h"

namespace {

struct Reader {
  // Filled as lines are read, so a colour must be named above the first part that uses it.
  std::map<std::string, int64_t> palette;
  Description out;
  int line = 0;
  std::string error;

  bool fail(const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  static std::optional<double> number(const std::string& word) {
    double v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // The whole word must be consumed, so "12px" is refused rather than read as 12.
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return v;
  }

  static std::optional<int64_t> hex(const std::string& word) {
    if (word.size() != 6) return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, 16);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return v;
  }

  static std::optional<int64_t> species(const std::string& word) {
    for (size_t i = 0; i < petIds.size(); ++i)
      if (petIds[i] == word) return static_cast<int64_t>(i);
    return std::nullopt;
  }

  static std::optional<int64_t> outfit(const std::string& word) {
    auto v = number(word);
    // The last test refuses fractions: 2.5 truncates to 2, which differs.
    if (!v || *v < 0 || *v > 8 || *v != static_cast<int64_t>(*v)) return std::nullopt;
    return static_cast<int64_t>(*v);
  }

  bool colourLine(const std::vector<std::string>& w) {
    if (w.size() != 3) return fail("expected: colour NAME RRGGBB");
    auto v = hex(w[2]);
    if (!v) return fail("\"" + w[2] + "\" is not a colour RRGGBB");
    if (w[1] == "coat" || w[1] == "accent") return fail("\"" + w[1] + "\" is the species' own colour");
    // Naming a colour again replaces it for later parts only, since earlier parts already hold the
    // number itself.
    palette[w[1]] = *v;
    return true;
  }

  // pet ID | outfit N | pet ID outfit N
  bool sectionLine(const std::vector<std::string>& w) {
    Section s;
    s.line = line;
    size_t i = 0;
    if (w[i] == "pet") {
      // The assignment is tested for holding a value, not for being nonzero, so species 0 passes.
      if (w.size() < 2 || !(s.species = species(w[1]))) return fail("expected a species after \"pet\"");
      i = 2;
    }
    // After "pet ID" alone, i equals the word count and outfit stays empty, which means every
    // outfit. The size test below refuses trailing words.
    if (i < w.size()) {
      if (w[i] != "outfit" || i + 2 != w.size()) return fail("expected: pet ID, outfit N or pet ID outfit N");
      if (!(s.outfit = outfit(w[i + 1]))) return fail("an outfit is a number from 0 to 8");
    }
    out.sections.push_back(std::move(s));
    return true;
  }

  // Reads the numbers after keyword w[i] and leaves i on the last one used, so that the caller's
  // ++i reaches the next keyword. With uniform, "size 2 glass" gives 2, 2, 2 and moves i by one.
  // "size 1 2 glass" also falls back to its first number, and the caller then fails on "2" as an
  // unknown word.
  bool triple(const std::vector<std::string>& w, size_t& i, std::array<double, 3>& v, bool uniform) {
    std::optional<double> a = i + 1 < w.size() ? number(w[i + 1]) : std::nullopt;
    if (!a) return fail("\"" + w[i] + "\" needs numbers");
    std::optional<double> b = i + 2 < w.size() ? number(w[i + 2]) : std::nullopt;
    std::optional<double> c = i + 3 < w.size() ? number(w[i + 3]) : std::nullopt;
    if (b && c) {
      v = {*a, *b, *c};
      i += 3;
    } else if (uniform) {
      v = {*a, *a, *a};
      i += 1;
    } else {
      return fail("\"" + w[i] + "\" needs three numbers");
    }
    return true;
  }

  bool colour(const std::string& word, PartSpec& p) {
    if (word == "coat") {
      p.paint = Paint::Coat;
    } else if (word == "accent") {
      // Coat and accent are kept as a kind of paint, not a number, because their value depends on
      // the species, which an outfit section may leave open.
      p.paint = Paint::Accent;
    } else if (auto named = palette.find(word); named != palette.end()) {
      // The palette is searched before hex, so a name that also reads as hex, such as "facade",
      // means the named colour. Paint keeps its default, Fixed, in both cases.
      p.colour = named->second;
    } else if (auto v = hex(word)) {
      p.colour = *v;
    } else {
      return fail("\"" + word + "\" is not coat, accent, a colour name or RRGGBB");
    }
    return true;
  }

  // NAME on PARENT SHAPE COLOUR [at X Y Z] [size X Y Z | size S] [tilt D] [turn D]
  // [pitch D] [glass] [mirror]
  bool partLine(const std::vector<std::string>& w) {
    if (out.sections.empty()) return fail("a part needs a \"pet\" or \"outfit\" line above it");
    if (w.size() < 4 || w[1] != "on") return fail("expected: NAME on PARENT SHAPE COLOUR ...");
    PartSpec p;
    p.line = line;
    p.name = w[0];
    p.parent = w[2];
    p.shape = w[3];
    // A group only carries a transform for the parts below it, so it has no colour.
    const bool group = p.shape == "group";
    if (!group && w.size() < 5) return fail("expected: NAME on PARENT SHAPE COLOUR ...");
    if (!group && !colour(w[4], p)) return false;
    // Options may come in any order; a repeated one overwrites the earlier value.
    for (size_t i = group ? 4 : 5; i < w.size(); ++i) {
      const std::string& k = w[i];
      if (k == "at") {
        if (!triple(w, i, p.at, false)) return false;
      } else if (k == "size") {
        if (!triple(w, i, p.size, true)) return false;
      } else if (k == "tilt" || k == "turn" || k == "pitch") {
        auto v = i + 1 < w.size() ? number(w[i + 1]) : std::nullopt;
        if (!v) return fail("\"" + k + "\" needs an angle in degrees");
        (k == "tilt" ? p.tilt : k == "turn" ? p.turn : p.pitch) = *v;
        ++i;
      } else if (k == "glass") {
        p.glass = true;
      } else if (k == "mirror") {
        p.mirror = true;
      } else {
        return fail("unknown word \"" + k + "\"");
      }
    }
    out.sections.back().parts.push_back(std::move(p));
    return true;
  }

  bool dropLine(const std::vector<std::string>& w) {
    // A section for a species alone has no outfit, so a drop there is refused.
    if (out.sections.empty() || !out.sections.back().outfit)
      return fail("\"drop\" belongs in an outfit block");
    if (w.size() < 2) return fail("expected: drop NAME...");
    out.sections.back().drops.insert(out.sections.back().drops.end(), w.begin() + 1, w.end());
    return true;
  }

  bool read(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
      ++line;
      // A hash starts a comment anywhere in the line, which is why colours are written without
      // one.
      if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
      std::istringstream words(raw);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.empty()) continue;
      // These four words are taken before parts are considered, so none of them can serve as a
      // part's name.
      bool ok = w[0] == "colour"                       ? colourLine(w)
                : w[0] == "pet" || w[0] == "outfit"    ? sectionLine(w)
                : w[0] == "drop"                       ? dropLine(w)
                                                       : partLine(w);
      if (!ok) return false;
    }
    return true;
  }
};

}  // namespace

std::expected<Description, std::string> readDescription(const std::string& text) {
  Reader r;
  if (!r.read(text)) return std::unexpected(r.error);
  // r.out is a member, so without the move the sections would be copied.
  return std::move(r.out);
}
