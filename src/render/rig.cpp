// Decoding the rig document: a gzip stream holding one JSON object.
#include "render/rig.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "render/raster.h"

Rig rig;

namespace {

struct Inflated {
  std::string text;
  std::optional<std::string> headerError;  // set when the gzip header itself is bad
  bool ok = false;
};

// The embedded document inflates to about half a megabyte; a stream that grows past
// this is no rig and is not inflated further.
constexpr size_t maxRigText = 8 << 20;

Inflated inflateGzip(std::span<const uint8_t> gz) {
  Inflated result;
  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return result;
  gz_header head{};
  inflateGetHeader(&zs, &head);

  zs.next_in = const_cast<Bytef*>(gz.data());
  size_t left = gz.size();
  char buffer[1 << 16];
  int status = Z_OK;
  while (status == Z_OK) {
    if (zs.avail_in == 0 && left > 0) {
      zs.avail_in = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
      left -= zs.avail_in;
    }
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    status = inflate(&zs, Z_NO_FLUSH);
    result.text.append(buffer, sizeof buffer - zs.avail_out);
    if (result.text.size() > maxRigText) break;
  }
  result.ok = status == Z_STREAM_END;
  if (!result.ok && head.done != 1)
    // zlib names what is wrong with a header it has seen; one that stops short gets the
    // same words zlib's own file reader uses.
    result.headerError = zs.msg ? zs.msg : "unexpected end of file";
  inflateEnd(&zs);
  return result;
}

bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads the document straight into a Rig as the parser walks it, so that every float is
// rounded once from its decimal text. Keys match without regard to case; keys that match
// no field are skipped with their values; a value of the wrong type fails the document.
class RigReader {
 public:
  using number_integer_t = int64_t;
  using number_unsigned_t = uint64_t;
  using number_float_t = double;
  using string_t = std::string;
  using binary_t = nlohmann::json::binary_t;

  explicit RigReader(Rig& out) : out_(out) {}

  bool null() { return scalar(); }
  bool boolean(bool b) {
    if (skipping() || unknownField()) return true;
    if (!at(Where::Node) || field_ != Field::D) return false;
    out_.Models.back().back().D = b;
    return true;
  }
  bool number_integer(int64_t v) { return number(static_cast<float>(v), v, true); }
  bool number_unsigned(uint64_t v) {
    const bool fits = v <= static_cast<uint64_t>(INT64_MAX);
    return number(static_cast<float>(v), fits ? static_cast<int64_t>(v) : 0, fits);
  }
  bool number_float(double, const std::string& text) {
    float f = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    return number(f, 0, false);
  }
  bool string(std::string&) { return scalar(); }
  bool binary(binary_t&) { return scalar(); }

  bool key(std::string& k) {
    if (skipping()) return true;
    if (at(Where::Top)) {
      field_ = sameKey(k, "mesh") ? Field::Mesh : sameKey(k, "models") ? Field::Models : Field::Other;
    } else if (at(Where::Node)) {
      static constexpr std::pair<std::string_view, Field> names[] = {
          {"p", Field::P}, {"k", Field::K}, {"g", Field::G},
          {"c", Field::C}, {"d", Field::D}, {"m", Field::M}};
      field_ = Field::Other;
      for (auto [name, f] : names)
        if (sameKey(k, name)) field_ = f;
    }
    return true;
  }

  bool start_object(size_t) {
    if (skipping() || unknownField()) {
      ++skip_;
      return true;
    }
    if (at(Where::Start)) {
      stack_.back() = Where::Done;
      stack_.push_back(Where::Top);
      return true;
    }
    if (at(Where::Model)) {
      out_.Models.back().emplace_back();
      stack_.push_back(Where::Node);
      return true;
    }
    return false;
  }
  bool end_object() {
    if (skipping()) {
      --skip_;
      return true;
    }
    stack_.pop_back();
    return true;
  }

  bool start_array(size_t) {
    if (skipping() || unknownField()) {
      ++skip_;
      return true;
    }
    if (at(Where::Top) && field_ == Field::Mesh) {
      out_.Mesh.clear();
      stack_.push_back(Where::MeshList);
    } else if (at(Where::Top) && field_ == Field::Models) {
      out_.Models.clear();
      stack_.push_back(Where::ModelList);
    } else if (at(Where::ModelList)) {
      out_.Models.emplace_back();
      stack_.push_back(Where::Model);
    } else if (at(Where::Node) && field_ == Field::M) {
      out_.Models.back().back().M = Matrix{};
      matrixCount_ = 0;
      stack_.push_back(Where::MatrixList);
    } else {
      return false;
    }
    return true;
  }
  bool end_array() {
    if (skipping()) {
      --skip_;
      return true;
    }
    if (at(Where::MatrixList) && matrixCount_ != 12) return false;
    stack_.pop_back();
    return true;
  }

  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  enum class Where { Start, Done, Top, MeshList, ModelList, Model, Node, MatrixList };
  enum class Field { Other, Mesh, Models, P, K, G, C, D, M };

  bool at(Where w) const { return stack_.back() == w; }
  bool skipping() const { return skip_ > 0; }
  bool unknownField() const { return (at(Where::Top) || at(Where::Node)) && field_ == Field::Other; }

  // A string, null or boolean is welcome only as the value of a key nobody reads.
  bool scalar() { return skipping() || unknownField(); }

  bool number(float f, int64_t i, bool integral) {
    if (skipping() || unknownField()) return true;
    if (at(Where::MeshList)) {
      out_.Mesh.push_back(f);
      return true;
    }
    if (at(Where::MatrixList)) {
      if (matrixCount_ == 12) return false;
      out_.Models.back().back().M.m[matrixCount_++] = f;
      return true;
    }
    if (!at(Where::Node) || !integral) return false;
    node& n = out_.Models.back().back();
    switch (field_) {
      case Field::P: n.P = i; return true;
      case Field::K: n.K = i; return true;
      case Field::G: n.G = i; return true;
      case Field::C: n.C = i; return true;
      default: return false;
    }
  }

  Rig& out_;
  std::vector<Where> stack_{Where::Start};
  Field field_ = Field::Other;
  int64_t skip_ = 0;
  size_t matrixCount_ = 0;
};

// A whole number in [low, high] stored as a float.
bool whole(float f, float low, float high) { return f >= low && f <= high && f == std::trunc(f); }

// What the renderer relies on when it draws: the mesh is a run of whole blocks of at
// most maxVertices vertices, each triangle's corners lie in its block, every geometry
// offset names the start of a block and is exact as a float, and colours are 0xRRGGBB.
bool drawable(const Rig& r) {
  const std::vector<float>& mesh = r.Mesh;
  if (mesh.size() > (size_t{1} << 24)) return false;
  std::vector<int64_t> starts;
  for (size_t at = 0; at < mesh.size();) {
    if (mesh.size() - at < 2 || !whole(mesh[at], 0, raster::maxVertices) ||
        !whole(mesh[at + 1], 0, static_cast<float>(mesh.size())))
      return false;
    const auto nv = static_cast<size_t>(mesh[at]), ni = static_cast<size_t>(mesh[at + 1]);
    const size_t indices = at + 2 + nv * raster::vertexFloats;
    if (ni % 3 != 0 || indices > mesh.size() || ni > mesh.size() - indices) return false;
    for (size_t i = indices; i < indices + ni; ++i)
      if (!whole(mesh[i], 0, static_cast<float>(nv) - 1)) return false;
    starts.push_back(static_cast<int64_t>(at));
    at = indices + ni;
  }
  for (const auto& model : r.Models)
    for (const node& n : model)
      if ((n.G != -1 && !std::binary_search(starts.begin(), starts.end(), n.G)) || n.C < 0 || n.C > 0xFFFFFF)
        return false;
  return true;
}

}  // namespace

std::expected<Rig, std::string> decodeRig(std::span<const uint8_t> gz) {
  Inflated doc = inflateGzip(gz);
  if (doc.headerError) return std::unexpected(*doc.headerError);
  Rig out;
  RigReader reader(out);
  // One value is read from the text; whatever follows it is never looked at.
  if (!doc.ok || !nlohmann::json::sax_parse(doc.text, &reader, nlohmann::json::input_format_t::json, false) ||
      out.Models.size() != rigModels || !drawable(out))
    return std::unexpected(std::string("rig"));
  return out;
}

std::optional<std::string> loadRig() {
  auto decoded = decodeRig(embeddedRig());
  if (!decoded) return decoded.error();
  rig = std::move(*decoded);
  return std::nullopt;
}
