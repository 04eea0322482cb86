/*
 * Turns content files below one root folder into typed objects and builds scene trees from
 * templates. A load looks the path up in its cache, then reads and checks the file and stores the
 * result; a missing file gives null and is not remembered, while a file that is there but wrong
 * throws a ContentError. JsonReader does the typed reading and keeps a stack of key path parts, so
 * a message can name the exact spot. A template is flattened into one depth-first array of nodes,
 * and the later passes walk that array by subtree size. Instantiate makes the nodes first, then
 * the components, then sets the active flags, and each pass relies on the one before.
 */
#include "platform/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/animation.h"
#include "platform/file_kind.h"
#include "platform/file_ops.h"
#include "platform/json_input.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace platform {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A content file's bytes; a failure is a content error naming the file and the cause.
void ReadContentFile(const fs::path& file, std::string& out) {
  // ReadDataFile reports failure through its status instead of throwing, so the status is turned
  // into the exception that callers here expect.
  if (FileStatus status = ReadDataFile(file, &out); !status)
    throw ContentError(file.string(), "cannot be read (" + status.error + ")");
}

// Whether a content file is there. Anything else in its place (a folder, a FIFO, a link that
// leads nowhere or in a loop) is a content error saying what is there, not a missing file.
bool ContentFileThere(const fs::path& file) {
  struct stat entry;
  // lstat does not follow a link, so a link to nowhere still counts as an entry and reaches the
  // check below; stat would report ENOENT and make it look like a missing file.
  if (::lstat(file.c_str(), &entry) != 0) {
    const int error = errno;
    // ENOTDIR means that a parent in the path is not a folder, so nothing can exist under this
    // name and it counts as missing too.
    if (error == ENOENT || error == ENOTDIR) return false;
    throw ContentError(file.string(),
                       "cannot be looked up (" + std::system_category().message(error) + ")");
  }
  if (std::string what = NotARegularFile(file); !what.empty())
    throw ContentError(file.string(), "is " + what + ", not a regular file");
  return true;
}

// The first bytes of a content file and more at given offsets, for the loaders that need only a
// header. The open never waits: a FIFO put in the file's place after the check is refused.
class ContentFileHead {
 public:
  explicit ContentFileHead(const fs::path& file)
      : file_(file), fd_(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
    if (fd_ < 0) {
      // errno is copied first because building the strings for the message may change it.
      const int error = errno;
      throw ContentError(file.string(),
                         "cannot be read (" + std::system_category().message(error) + ")");
    }
    struct stat info;
    // The check is made on the open descriptor, so it holds for what will really be read, whatever
    // the name refers to by now. A constructor that throws never runs the destructor, so the
    // descriptor is closed here by hand.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd_);
      throw ContentError(file.string(), "is not a regular file");
    }
  }
  ~ContentFileHead() { ::close(fd_); }
  // A copy would hold the same descriptor and close it a second time.
  ContentFileHead(const ContentFileHead&) = delete;
  ContentFileHead& operator=(const ContentFileHead&) = delete;

  // Up to `size` bytes at `offset`; fewer at the end of the file.
  size_t ReadAt(uint64_t offset, void* out, size_t size) const {
    // pread may deliver less than asked without being at the end, so the loop goes on until the
    // request is filled or a read returns 0. A caller that needs the full size has to compare it
    // with the result.
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, static_cast<char*>(out) + done, size - done,
                                static_cast<off_t>(offset + done));
      if (n == 0) break;
      if (n < 0) {
        const int error = errno;
        // A signal interrupted the read before any byte arrived; the same offset is simply read
        // again.
        if (error == EINTR) continue;
        throw ContentError(file_.string(),
                           "cannot be read (" + std::system_category().message(error) + ")");
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }

 private:
  // Only a reference is kept, for messages, so the path given to the constructor must outlive this
  // object.
  const fs::path& file_;
  int fd_;
};

std::string Quote(std::string_view s) {
  return "'" + std::string(s) + "'";
}

const char* KindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::binary:
      return "binary data";
    case Json::value_t::discarded:
      return "nothing";
    // Signed, unsigned and floating-point values are three separate types in the JSON library; a
    // message calls them all a number.
    default:
      return "a number";
  }
}

// The JSON object in a content file; nullopt when there is no such file. Anything else that is
// wrong (unreadable, not JSON, not an object) is a content error naming the file.
std::optional<Json> ReadJsonObject(const fs::path& file) {
  if (!ContentFileThere(file)) return std::nullopt;
  std::string text;
  ReadContentFile(file, text);
  Json json;
  // ParseJson answers with a problem text, so an empty optional is the good case here.
  if (std::optional<std::string> problem = ParseJson(text, &json))
    throw ContentError(file.string(), "is " + *problem);
  if (!json.is_object()) throw ContentError(file.string(), "expected a JSON object");
  return json;
}

uint32_t ReadBE32(const unsigned char* p) {
  // Each byte is widened before the shift: as a plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t ReadLE32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t ReadLE64(const unsigned char* p) {
  return uint64_t(ReadLE32(p)) | (uint64_t(ReadLE32(p + 4)) << 32);
}

// An Ogg page header: "OggS", version, flags, granule position, serial, sequence, checksum and
// the segment table; the page's whole size, or 0 when `p` holds no page header.
size_t OggPageSize(const unsigned char* p, size_t available) {
  // The fixed part of a page header is 27 bytes, the last of which, p[26], counts the entries of
  // the segment table that follows.
  if (available < 27 || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) return 0;
  const size_t segments = p[26];
  // The table has to be available in full, but the body need not be: the result may exceed
  // `available`, and callers compare the two where it matters.
  if (available < 27 + segments) return 0;
  size_t size = 27 + segments;
  // Each table entry is the length of one body segment. A page with a single segment of 30 bytes
  // gives 27 + 1 + 30 = 58.
  for (size_t i = 0; i < segments; ++i) size += p[27 + i];
  return size;
}

}  // namespace

// Answers an empty string on success and otherwise what is wrong, worded to follow the file's
// name. The header may be partly filled when a problem is returned, so use it only after an empty
// answer.
std::string ReadOggVorbisHeader(const std::filesystem::path& file, OggVorbisHeader& header) {
  try {
    const ContentFileHead in(file);
    struct stat info;
    if (::stat(file.c_str(), &info) != 0) return "cannot be read";
    const auto file_size = static_cast<size_t>(info.st_size);
    // The first page holds only the identification header: "\x01vorbis", version 0, channels,
    // sample rate.
    unsigned char first[27 + 255 + 30] = {};
    // The buffer fits the longest page header, 27 + 255 bytes, plus the 30 bytes of the
    // identification header, so the reads through `id` below stay inside it for any segment count.
    // A short file leaves zeros at the end, which fail the checks.
    const size_t first_read = in.ReadAt(0, first, std::min(sizeof first, file_size));
    const size_t first_size = OggPageSize(first, first_read);
    if (first_size == 0) return "is not an Ogg file";
    // The page body starts after the fixed 27 bytes and one table byte per segment.
    const unsigned char* id = first + 27 + first[26];
    // 30 is the length of a Vorbis identification header. What remains of the page size after its
    // own header is the body, which must be at least that long.
    if (first_size - 27 - first[26] < 30 || id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0 ||
        ReadLE32(id + 7) != 0)
      return "is not an Ogg Vorbis file (no Vorbis identification header on its first page)";
    // One type byte, six letters and a four-byte version come first, which puts the channel count
    // at 1 + 6 + 4 = 11 and the sample rate at 12.
    header.channels = id[11];
    // A rate of 2^31 or more turns negative in this cast and is then refused by the test for <= 0.
    header.sample_rate = static_cast<int>(ReadLE32(id + 12));
    if (header.channels < 1 || header.channels > 2 || header.sample_rate <= 0 ||
        header.sample_rate > 192000)
      return "has " + std::to_string(header.channels) + " channels at " +
             std::to_string(header.sample_rate) + " Hz (1 or 2 channels, up to 192000 Hz)";
    // The length is the last page's granule position: the frames the stream holds. The last
    // page is the one that ends exactly at the end of the file.
    const size_t tail_size = std::min<size_t>(file_size, 65536 + 27 + 255);
    std::vector<unsigned char> tail(tail_size);
    if (in.ReadAt(file_size - tail_size, tail.data(), tail_size) != tail_size)
      return "cannot be read";
    // Searches backwards from the last place where a 27-byte header still fits. The condition
    // lowers `at` before the body runs, hence the + 1: with a tail of 100 bytes it starts at 74
    // and the first place tried is 73. A tail under 27 bytes skips the loop.
    for (size_t at = tail_size >= 27 ? tail_size - 27 + 1 : 0; at-- > 0;) {
      // The letters "OggS" can also turn up by chance inside audio data. Requiring the page to end
      // exactly at the end of the file rules out such a match unless its sizes happen to fit as
      // well.
      if (OggPageSize(&tail[at], tail_size - at) != tail_size - at) continue;
      const uint64_t granule = ReadLE64(&tail[at + 6]);
      // Zero frames gives no usable length. The upper limit also catches the all-ones granule with
      // which Ogg marks a page where no packet ends.
      if (granule == 0 || granule > (uint64_t{1} << 40)) break;
      header.frames = granule;
      return {};
    }
    return "does not end with a whole Ogg page that gives its length";
  } catch (const ContentError& e) {
    // The file's own name is the caller's to give; keep what is wrong with it.
    std::string what = e.what();
    // The exceptions of ContentFileHead are given the file's name, and the caller adds it again,
    // so a leading name is cut off here to keep it from appearing twice.
    const std::string named = file.string() + ": ";
    if (what.rfind(named, 0) == 0) what.erase(0, named.size());
    return what;
  }
}

namespace {}  // namespace

// --- JsonReader ---

JsonReader::Scope::Scope(const JsonReader& reader, std::string part) : reader_(reader) {
  // The parts form a stack shared by everything that uses this reader, so scopes have to end in
  // the reverse order of their creation; keep them as local variables.
  reader_.scope_.push_back(std::move(part));
}
JsonReader::Scope::~Scope() {
  // This also runs when an exception passes through. The message is not affected, since Fail
  // builds its path before it throws, and the reader is left with the right stack.
  reader_.scope_.pop_back();
}

// Joins the open scopes with dots: "children[2]" and "components[0]" become
// "children[2].components[0]". A part that starts with a bracket is attached without a dot, and
// empty parts add nothing.
std::string JsonReader::ScopePath() const {
  std::string path;
  for (const auto& part : scope_) {
    if (part.empty()) continue;
    if (!path.empty() && part.front() != '[') path += '.';
    path += part;
  }
  return path;
}

// An empty key stands for the current scope itself: inside the scope "costs[1]" it gives
// "costs[1]", with no trailing dot. With no scope open either, only the file is named.
std::string JsonReader::Where(std::string_view key) const {
  std::string path = ScopePath();
  if (!key.empty()) {
    if (!path.empty() && key.front() != '[') path += '.';
    path += key;
  }
  return path.empty() ? file_ : file_ + ": key " + Quote(path);
}

void JsonReader::Fail(std::string_view key, const std::string& what) const {
  throw ContentError(Where(key), what);
}

const Json& JsonReader::Get(const Json& object, std::string_view key) const {
  // The empty key makes the message point at the value that should have been an object, not at the
  // key looked for in it.
  if (!object.is_object()) Fail("", std::string("expected an object, found ") + KindName(object));
  auto it = object.find(key);
  if (it == object.end()) Fail(key, "is missing");
  return *it;
}

int JsonReader::Int(const Json& object, std::string_view key) const {
  const Json& v = Get(object, key);
  // The test accepts signed and unsigned integers alike but not 1.0, which the parser stores as a
  // floating-point value.
  if (!v.is_number_integer()) Fail(key, std::string("expected an integer, found ") + KindName(v));
  // An unsigned above 2^63 would wrap to a small negative through int64_t.
  if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{INT32_MAX})
    Fail(key, "does not fit a 32-bit integer");
  auto value = v.get<int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) Fail(key, "does not fit a 32-bit integer");
  return static_cast<int>(value);
}

float JsonReader::Float(const Json& object, std::string_view key) const {
  const Json& v = Get(object, key);
  if (!v.is_number()) Fail(key, std::string("expected a number, found ") + KindName(v));
  const double value = v.get<double>();
  // Narrowing a double beyond the float range is undefined.
  if (std::fabs(value) > std::numeric_limits<float>::max())
    Fail(key, "is outside the range of a 32-bit float");
  return static_cast<float>(value);
}

bool JsonReader::Bool(const Json& object, std::string_view key) const {
  const Json& v = Get(object, key);
  if (!v.is_boolean()) Fail(key, std::string("expected true or false, found ") + KindName(v));
  return v.get<bool>();
}

std::string JsonReader::String(const Json& object, std::string_view key) const {
  const Json& v = Get(object, key);
  if (!v.is_string()) Fail(key, std::string("expected a string, found ") + KindName(v));
  return v.get<std::string>();
}

void JsonReader::Each(const Json& object, std::string_view key,
                      const std::function<void(const Json&, size_t)>& each) const {
  const Json& v = Get(object, key);
  if (!v.is_array()) Fail(key, std::string("expected an array, found ") + KindName(v));
  for (size_t i = 0; i < v.size(); ++i) {
    // The scope lasts for one callback, so whatever `each` reads or rejects is reported below
    // "key[i]", and the next element starts from a clean path.
    Scope scope(*this, std::string(key) + "[" + std::to_string(i) + "]");
    each(v[i], i);
  }
}

namespace {
// Reads array elements through the single-value readers by wrapping each in {"": element}, so
// that messages name the element as "key[i]".
template <class T, class F>
std::vector<T> ReadList(const JsonReader& reader, const Json& object, std::string_view key,
                        F read) {
  std::vector<T> out;
  reader.Each(object, key, [&](const Json& element, size_t) {
    // The element is copied into a wrapper that lives only for this one read, so `read` must not
    // return anything that points into it.
    Json wrapper = Json::object({{"", element}});
    out.push_back(read(wrapper));
  });
  return out;
}
}  // namespace

std::vector<int> JsonReader::IntList(const Json& object, std::string_view key) const {
  return ReadList<int>(*this, object, key, [this](const Json& w) { return Int(w, ""); });
}

std::vector<std::string> JsonReader::StringList(const Json& object, std::string_view key) const {
  return ReadList<std::string>(*this, object, key, [this](const Json& w) { return String(w, ""); });
}

// Null from the store means only that there is no such file, which for a reference is an error at
// this key. A damaged image throws inside LoadSprite instead, and that message names the image
// file.
const Sprite* JsonReader::SpriteRef(const Json& object, std::string_view key) const {
  std::string path = String(object, key);
  const Sprite* sprite = resources_.LoadSprite(path);
  if (!sprite) Fail(key, "names the sprite " + Quote(path) + ", which does not exist");
  return sprite;
}

std::vector<const Sprite*> JsonReader::SpriteList(const Json& object, std::string_view key) const {
  return ReadList<const Sprite*>(*this, object, key,
                                 [this](const Json& w) { return SpriteRef(w, ""); });
}

const Material* JsonReader::MaterialRef(const Json& object, std::string_view key) const {
  std::string path = String(object, key);
  const Material* material = resources_.LoadMaterial(path);
  if (!material) Fail(key, "names the material " + Quote(path) + ", which does not exist");
  return material;
}

std::vector<const Material*> JsonReader::MaterialList(const Json& object,
                                                      std::string_view key) const {
  return ReadList<const Material*>(*this, object, key,
                                   [this](const Json& w) { return MaterialRef(w, ""); });
}

const AudioClip* JsonReader::ClipRef(const Json& object, std::string_view key) const {
  std::string path = String(object, key);
  const AudioClip* clip = resources_.LoadAudioClip(path);
  if (!clip) Fail(key, "names the audio clip " + Quote(path) + ", which does not exist");
  return clip;
}

glm::vec4 JsonReader::Vec(const Json& object, std::string_view key, int size) const {
  const Json& v = Get(object, key);
  // The length must match exactly: a colour read with size 4 refuses three numbers. Size may be at
  // most 4, the room in the result; components beyond it stay 0.
  if (!v.is_array() || static_cast<int>(v.size()) != size)
    Fail(key, "expected an array of " + std::to_string(size) + " numbers");
  glm::vec4 out(0.0f);
  for (int i = 0; i < size; ++i) {
    if (!v[i].is_number()) Fail(key, "expected an array of " + std::to_string(size) + " numbers");
    out[i] = v[i].get<float>();
  }
  return out;
}

int JsonReader::Int(const Json& object, std::string_view key, int fallback) const {
  // The fallback covers only an absent key, or an `object` that is not a JSON object. A key that
  // is there with the wrong type, null included, still fails; the overloads below follow the same
  // rule.
  return object.is_object() && object.contains(key) ? Int(object, key) : fallback;
}
float JsonReader::Float(const Json& object, std::string_view key, float fallback) const {
  return object.is_object() && object.contains(key) ? Float(object, key) : fallback;
}
bool JsonReader::Bool(const Json& object, std::string_view key, bool fallback) const {
  return object.is_object() && object.contains(key) ? Bool(object, key) : fallback;
}
std::string JsonReader::String(const Json& object, std::string_view key,
                               std::string fallback) const {
  return object.is_object() && object.contains(key) ? String(object, key) : fallback;
}
glm::vec4 JsonReader::Vec(const Json& object, std::string_view key, int size,
                          glm::vec4 fallback) const {
  return object.is_object() && object.contains(key) ? Vec(object, key, size) : fallback;
}

// An absent key gives null, an empty path the template's root, and any other path is searched from
// that root. This needs the tree to be complete, which is why Instantiate builds all nodes before
// the first component is read.
SceneObject* TemplateLoader::NodeRef(const Json& fields, std::string_view key) const {
  if (!fields.is_object() || !fields.contains(key)) return nullptr;
  std::string path = String(fields, key);
  if (path.empty()) return &root_;
  SceneObject* node = root_.Find(path);
  if (!node) Fail(key, "names the node " + Quote(path) + ", which the template does not hold");
  return node;
}

// --- registry ---

void ComponentRegistry::Register(std::string type, ComponentFactory factory) {
  // Registering a type again replaces its earlier factory.
  factories_[std::move(type)] = std::move(factory);
}

const ComponentFactory* ComponentRegistry::Find(std::string_view type) const {
  auto it = factories_.find(type);
  return it == factories_.end() ? nullptr : &it->second;
}

// --- store ---

Resources::Resources(fs::path root) : root_(std::move(root)) {}
Resources::~Resources() = default;

fs::path Resources::FileFor(std::string_view path, std::string_view extension) const {
  // The extension is appended rather than swapped in, so a dot in the name survives: "ui/v1.2"
  // with ".png" becomes "ui/v1.2.png".
  return root_ / (std::string(path) + std::string(extension));
}

const std::string* Resources::LoadText(std::string_view path) {
  std::string key(path);
  if (auto it = texts_.find(key); it != texts_.end()) return it->second.get();
  // The order matters when both files exist: .txt wins and .tsv is never looked at.
  for (const char* ext : {".txt", ".tsv"}) {
    fs::path file = FileFor(path, ext);
    if (!ContentFileThere(file)) continue;
    auto text = std::make_unique<std::string>();
    ReadContentFile(file, *text);
    if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);  // byte-order mark
    // The map holds the text through a unique_ptr, so the address handed out stays the same when
    // later entries are added. The other caches work the same way.
    return texts_.emplace(key, std::move(text)).first->second.get();
  }
  return nullptr;
}

const Json* Resources::LoadJson(std::string_view path) {
  std::string key(path);
  if (auto it = jsons_.find(key); it != jsons_.end()) return it->second.get();
  std::optional<Json> json = ReadJsonObject(FileFor(path, ".asset.json"));
  if (!json) return nullptr;
  return jsons_.emplace(key, std::make_unique<Json>(std::move(*json))).first->second.get();
}

namespace {

// One node and, after it, everything below it, depth first. Component fields go to `kept`, once
// for each text.
void ReadNode(const JsonReader& reader, const Json& node, std::vector<Template::Node>& nodes,
              std::map<std::string, Json, std::less<>>& kept) {
  // The position is remembered as an index because the recursion below adds to the vector, which
  // may move its elements and would leave a reference or pointer dangling.
  const size_t index = nodes.size();
  Template::Node read;
  read.name = reader.String(node, "name", "Node");
  read.tag = reader.String(node, "tag", "");
  // A node has either a rect or a position: with "rect" present, "position" is not read at all.
  if (node.contains("rect")) {
    JsonReader::Scope scope(reader, "rect");
    const Json& r = reader.Get(node, "rect");
    read.has_rect = true;
    read.rect.anchor_min = glm::vec2(reader.Vec(r, "anchorMin", 2, glm::vec4(0.5f)));
    read.rect.anchor_max = glm::vec2(reader.Vec(r, "anchorMax", 2, glm::vec4(0.5f)));
    read.rect.pivot = glm::vec2(reader.Vec(r, "pivot", 2, glm::vec4(0.5f)));
    read.rect.anchored_position = glm::vec2(reader.Vec(r, "pos", 2, glm::vec4(0.0f)));
    read.rect.size_delta = glm::vec2(reader.Vec(r, "size", 2, glm::vec4(100.0f)));
    read.rect.z = reader.Float(r, "z", 0.0f);
  } else {
    read.position = glm::vec3(reader.Vec(node, "position", 3, glm::vec4(0.0f)));
  }
  read.rotation = math::Euler(glm::vec3(reader.Vec(node, "rotation", 3, glm::vec4(0.0f))));
  read.scale = glm::vec3(reader.Vec(node, "scale", 3, glm::vec4(1.0f)));
  read.active = reader.Bool(node, "active", true);
  if (node.contains("components")) {
    reader.Each(node, "components", [&](const Json& fields, size_t) {
      std::string type = reader.String(fields, "type");
      // The type is taken out before the fields are compared, so components of different types
      // with equal fields share one stored object. The dump lists keys in sorted order, so the
      // order in the file makes no difference either.
      Json rest = fields;
      rest.erase("type");
      // The exact text, so that 1 and 1.0 stay apart for the readers that tell them apart.
      std::string text = rest.dump();
      auto it = kept.find(text);
      if (it == kept.end()) it = kept.emplace(std::move(text), std::move(rest)).first;
      // A pointer into `kept` is fine to store because a std::map never moves its entries when
      // others are inserted.
      read.components.push_back({std::move(type), &it->second});
    });
  }
  // The node goes in before its children, which gives the depth-first order the other passes count
  // on: a subtree is one unbroken run that starts with its root.
  nodes.push_back(std::move(read));
  if (node.contains("children")) {
    reader.Each(node, "children",
                [&](const Json& child, size_t) { ReadNode(reader, child, nodes, kept); });
  }
  // The size counts the node itself. A root with two childless children yields 3, 1, 1, and a leaf
  // always has 1.
  nodes[index].subtree_size = nodes.size() - index;
}

}  // namespace

const Template* Resources::LoadTemplate(std::string_view path) {
  std::string key(path);
  if (auto it = templates_.find(key); it != templates_.end()) return it->second.get();
  fs::path file = FileFor(path, ".prefab.json");
  std::optional<Json> json = ReadJsonObject(file);
  if (!json) return nullptr;
  auto prefab = std::make_unique<Template>();
  prefab->path = key;
  prefab->file = file.string();
  JsonReader reader(*this, prefab->file);
  ReadNode(reader, *json, prefab->nodes, template_fields_);
  // The template enters the cache only after the whole file was read, so a fault part way leaves
  // no half-read template behind.
  return templates_.emplace(key, std::move(prefab)).first->second.get();
}

const Sprite* Resources::LoadSprite(std::string_view path) {
  std::string key(path);
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second.get();
  fs::path file = FileFor(path, ".png");
  if (!ContentFileThere(file)) return nullptr;
  // Only the header: pixels are decoded by the renderer when it first draws the sprite.
  unsigned char header[24] = {};
  // The temporary closes the file at the end of this statement. 24 bytes reach just past the size:
  // 8 of signature, 4 of chunk length, 4 of "IHDR", then width at 16 and height at 20.
  const size_t got = ContentFileHead(file).ReadAt(0, header, sizeof header);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got != sizeof header || std::memcmp(header, kSignature, 8) != 0 ||
      std::memcmp(header + 12, "IHDR", 4) != 0)
    throw ContentError(file.string(), "is not a PNG image");
  auto sprite = std::make_unique<Sprite>();
  sprite->name = file.filename().string();
  // Takes off the four characters of ".png".
  sprite->name.resize(sprite->name.size() - 4);
  sprite->path = key;
  sprite->file = file;
  sprite->width = static_cast<int>(ReadBE32(header + 16));
  sprite->height = static_cast<int>(ReadBE32(header + 20));
  return sprites_.emplace(key, std::move(sprite)).first->second.get();
}

std::vector<const Sprite*> Resources::LoadAllSprites(std::string_view folder) {
  std::vector<std::string> names;
  const fs::path dir = root_ / std::string(folder);
  std::error_code ec;
  fs::directory_iterator entries(dir, ec);
  // A folder that does not exist is no error: the iterator is then already at its end, and the
  // result is an empty list.
  if (ec && ec != std::errc::no_such_file_or_directory)
    throw ContentError(dir.string(), "cannot be listed (" + ec.message() + ")");
  for (const auto& entry : entries) {
    // By name alone: whatever stands under a sprite's name is loaded, and refused if no file.
    if (entry.path().extension() != ".png") continue;
    names.push_back(entry.path().stem().string());
  }
  // A directory is listed in no particular order, so sorting makes the result repeatable. The
  // comparison is by character: "walk10" comes before "walk2", so numbered frames need leading
  // zeros to stay in sequence.
  std::sort(names.begin(), names.end());
  std::vector<const Sprite*> sprites;
  sprites.reserve(names.size());
  for (const auto& name : names) sprites.push_back(LoadSprite(std::string(folder) + "/" + name));
  return sprites;
}

Material Material::Read(const JsonReader& reader, const Json& json) {
  Material material;
  material.color = reader.Vec(json, "color", 4, glm::vec4(1.0f));
  // A material may do without a texture, but one that is named must exist, as SpriteRef throws
  // otherwise.
  if (json.contains("texture")) material.texture = reader.SpriteRef(json, "texture");
  return material;
}

const Material* Resources::LoadMaterial(std::string_view path) {
  std::string key(path);
  if (auto it = materials_.find(key); it != materials_.end()) return it->second.get();
  fs::path file = FileFor(path, ".mat.json");
  std::optional<Json> read = ReadJsonObject(file);
  if (!read) return nullptr;
  const Json& json = *read;
  JsonReader reader(*this, file.string());
  auto material = std::make_unique<Material>(Material::Read(reader, json));
  material->name = file.filename().string();
  // stem() would remove only ".json" and leave "name.mat", so the whole double extension is cut
  // off by length.
  material->name.resize(material->name.size() - std::string_view(".mat.json").size());
  material->path = key;
  return materials_.emplace(key, std::move(material)).first->second.get();
}

const AudioClip* Resources::LoadAudioClip(std::string_view path) {
  std::string key(path);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second.get();
  fs::path file = FileFor(path, ".ogg");
  if (!ContentFileThere(file)) return nullptr;
  // The headers only: the length is what the silent back end needs; samples decode on demand.
  OggVorbisHeader header;
  if (std::string problem = ReadOggVorbisHeader(file, header); !problem.empty())
    throw ContentError(file.string(), problem);
  auto clip = std::make_unique<AudioClip>();
  clip->name = file.stem().string();
  clip->path = key;
  clip->file = file;
  clip->channels = header.channels;
  clip->sample_rate = header.sample_rate;
  clip->frames = header.frames;
  // Length in seconds: 88200 frames at 44100 Hz give 2. The rate cannot be 0 here, since
  // ReadOggVorbisHeader refuses that.
  clip->length = static_cast<float>(header.frames) / static_cast<float>(header.sample_rate);
  return clips_.emplace(key, std::move(clip)).first->second.get();
}

const AnimatorController* Resources::LoadController(std::string_view path) {
  std::string key(path);
  if (auto it = controllers_.find(key); it != controllers_.end()) return it->second.get();
  fs::path file = FileFor(path, ".controller.json");
  std::optional<Json> read = ReadJsonObject(file);
  if (!read) return nullptr;
  const Json& json = *read;
  JsonReader reader(*this, file.string());
  auto controller = std::make_unique<AnimatorController>(AnimatorController::Read(reader, json));
  controller->file = file.string();
  return controllers_.emplace(key, std::move(controller)).first->second.get();
}

// --- instantiation ---

namespace {

// Makes the node at `index` and everything below it; answers the index after its subtree.
size_t BuildNodes(const Template& prefab, size_t index, Scene& scene, SceneObject* parent,
                  std::vector<SceneObject*>& made) {
  const Template::Node& node = prefab.nodes[index];
  SceneObject& object = scene.Create(node.name, parent);
  // `made` runs parallel to the template's nodes, so later passes find an object by its node's
  // index. The entry is set at once so that Instantiate can remove the tree if a later step
  // throws.
  made[index] = &object;
  object.SetTag(node.tag);
  if (node.has_rect)
    object.SetRect(node.rect);
  else
    object.SetLocalPosition(node.position);
  object.SetLocalRotation(node.rotation);
  object.SetLocalScale(node.scale);
  const size_t end = index + node.subtree_size;
  // Each call returns the index of the next sibling. With subtree sizes 4, 2, 1, 1 the root's
  // first child at 1 returns 3, the second at 3 returns 4, and the loop ends.
  for (size_t child = index + 1; child < end;)
    child = BuildNodes(prefab, child, scene, &object, made);
  return end;
}

using MadeComponents = std::vector<std::pair<SceneObject*, std::unique_ptr<Component>>>;

// The components of the node at `index` and below it, in template order, each read with the key
// path of its messages ("children[2].components[0]"); answers the index after the subtree.
size_t MakeComponents(const Template& prefab, size_t index, const ComponentRegistry& registry,
                      TemplateLoader& loader, const std::vector<SceneObject*>& made,
                      MadeComponents& components) {
  const Template::Node& node = prefab.nodes[index];
  for (size_t k = 0; k < node.components.size(); ++k) {
    const Template::Component& component = node.components[k];
    JsonReader::Scope scope(loader, "components[" + std::to_string(k) + "]");
    const ComponentFactory* factory = registry.Find(component.type);
    if (!factory)
      loader.Fail("type", "names the component type " + Quote(component.type) +
                              ", which is not registered");
    // The factory receives only the fields and the loader, so the loader must be given the node
    // before the call.
    loader.SetNode(made[index]);
    // Components are only collected here, not attached. If a later one fails to read, those
    // already made are destroyed without having joined the scene.
    components.emplace_back(made[index], (*factory)(*component.fields, loader));
  }
  const size_t end = index + node.subtree_size;
  size_t child = index + 1;
  // `ordinal` counts siblings for the message while `child` is the place in the flat array. With
  // subtree sizes 4, 2, 1, 1 the root's second child is "children[1]" but sits at index 3.
  for (size_t ordinal = 0; child < end; ++ordinal) {
    JsonReader::Scope scope(loader, "children[" + std::to_string(ordinal) + "]");
    child = MakeComponents(prefab, child, registry, loader, made, components);
  }
  return end;
}

// Children before their parent, as the flags are set on a loaded tree.
void ApplyActive(const Template& prefab, size_t index, const std::vector<SceneObject*>& made) {
  const size_t end = index + prefab.nodes[index].subtree_size;
  // Adding the subtree size jumps from one child to the next past everything below it.
  for (size_t child = index + 1; child < end; child += prefab.nodes[child].subtree_size)
    ApplyActive(prefab, child, made);
  made[index]->SetActive(prefab.nodes[index].active);
}

// Throws, with its key path ("children[2].components[0].type"), for the first component of the
// node at `index` or below whose type is not registered; answers the index after the subtree.
size_t CheckComponentTypes(const Template& prefab, size_t index, const ComponentRegistry& registry,
                           const JsonReader& reader) {
  const Template::Node& node = prefab.nodes[index];
  for (size_t k = 0; k < node.components.size(); ++k) {
    const std::string& type = node.components[k].type;
    if (registry.Find(type)) continue;
    JsonReader::Scope scope(reader, "components[" + std::to_string(k) + "]");
    // Fail throws while the scopes of this call and its callers are still open, which is what
    // gives the full key path.
    reader.Fail("type", "names the component type " + Quote(type) + ", which is not registered");
  }
  const size_t end = index + node.subtree_size;
  size_t child = index + 1;
  for (size_t ordinal = 0; child < end; ++ordinal) {
    JsonReader::Scope scope(reader, "children[" + std::to_string(ordinal) + "]");
    child = CheckComponentTypes(prefab, child, registry, reader);
  }
  return end;
}

}  // namespace

// Loads every template below the folder, so faults in their files surface now, and checks that the
// component types are registered. No factory runs, so a bad field inside a component is still
// found only by Instantiate.
void Resources::CheckTemplates(std::string_view folder) {
  static constexpr std::string_view kExtension = ".prefab.json";
  const fs::path base = root_ / std::string(folder);
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The size test skips a file named just ".prefab.json", which would leave an empty name.
    if (!it->is_regular_file(ec) || name.size() <= kExtension.size() ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
      continue;
    // Makes the same kind of path that LoadTemplate takes, relative to the root, with forward
    // slashes and no extension: "enemies/bat.prefab.json" becomes "enemies/bat".
    std::string path = it->path().lexically_relative(root_).generic_string();
    path.resize(path.size() - kExtension.size());
    paths.push_back(std::move(path));
  }
  // In name order, so the fault reported is the same on every machine.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    const Template* prefab = LoadTemplate(path);
    if (!prefab || prefab->nodes.empty()) continue;
    // The plain walk first: the key paths are only worth building for a fault.
    bool registered = true;
    for (const Template::Node& node : prefab->nodes)
      for (const Template::Component& component : node.components)
        registered = registered && components_.Find(component.type) != nullptr;
    if (registered) continue;
    JsonReader reader(*this, prefab->file);
    CheckComponentTypes(*prefab, 0, components_, reader);
  }
}

SceneObject& Resources::Instantiate(const Template& prefab, Scene& scene, SceneObject* parent) {
  if (prefab.nodes.empty()) throw ContentError(prefab.file, "the template has no nodes");
  // The null entries let the handler below tell whether the root was created before the failure.
  std::vector<SceneObject*> made(prefab.nodes.size(), nullptr);
  try {
    BuildNodes(prefab, 0, scene, parent, made);
  } catch (...) {
    // Freed with the frame's other destructions; never mid-frame.
    if (made[0]) scene.Destroy(*made[0]);
    throw;
  }
  SceneObject& root = *made[0];
  TemplateLoader fields_loader(*this, prefab.file, root);
  try {
    // Every node exists before any component reads its fields, so references resolve.
    MadeComponents components;
    MakeComponents(prefab, 0, components_, fields_loader, made, components);
    // Attach takes over each component, so the toggles are noted as plain pointers beforehand.
    // They are used after ApplyActive, which would otherwise overwrite the checkmarks' state with
    // the template's flags.
    std::vector<Toggle*> toggles;
    for (auto& [node, component] : components) {
      if (auto* toggle = dynamic_cast<Toggle*>(component.get())) toggles.push_back(toggle);
      // Attaching starts only once every component has been read without error, and goes in
      // template order.
      node->Attach(std::move(component));
    }
    ApplyActive(prefab, 0, made);
    // A checkmark shows the state of its toggle, whatever its own active flag in the template.
    for (Toggle* toggle : toggles)
      if (toggle->checkmark) toggle->checkmark->SetActive(toggle->IsOn());
  } catch (...) {
    // The root is certain to exist by now, so there is no null test; the caller gets the exception
    // and not a half-built tree.
    scene.Destroy(root);
    throw;
  }
  return root;
}

}  // namespace platform
