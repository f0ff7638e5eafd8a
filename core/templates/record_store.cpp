/*
 * Keeps templates and persons as one JSON file per record and assets as one .png file per id.
 * RecordStore is written once for both record types, and Traits supplies the kind, id, sanitizer,
 * reader and writer of each. An id becomes a path only through safe_path, which refuses a bad id
 * before the disk is touched. Reading runs through load_record, after which load and list sanitize
 * the record; save sanitizes a copy before writing it. Record and asset writes share
 * write_store_file.
 */
#include "core/templates/record_store.hpp"

#include <algorithm>
#include <system_error>

#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/appearance/resolve.hpp"
#include "core/templates/ids.hpp"
#include "core/templates/migrate.hpp"
#include "platform/log/log.hpp"

namespace kalvex::templates {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::templates::store"};

namespace fs = std::filesystem;

// What differs between the template and the person store.
template <class Record>
struct Traits;

template <>
struct Traits<Template> {
  static constexpr std::string_view kKind = kTemplateKind;
  static constexpr std::string_view kSkipWarning = "skipping unreadable template file";
  static const std::string& id(const Template& t) { return t.id; }
  // A template carries one appearance per slot, so the text lines of each slot are sanitized in
  // place; a person has a single appearance.
  static void sanitize(Template& t) {
    for (Slot& slot : t.slots) appearance::sanitize_cert_agnostic(slot.appearance.text_lines);
  }
  static RecordResult<Template> read(const json::Value& v) { return template_from_value(v); }
  static std::string pretty(const Template& t) { return template_to_pretty(t); }
};

template <>
struct Traits<Person> {
  static constexpr std::string_view kKind = kPersonKind;
  static constexpr std::string_view kSkipWarning = "skipping unreadable person file";
  static const std::string& id(const Person& p) { return p.role_id; }
  static void sanitize(Person& p) { appearance::sanitize_cert_agnostic(p.appearance.text_lines); }
  static RecordResult<Person> read(const json::Value& v) { return person_from_value(v); }
  static std::string pretty(const Person& p) { return person_to_pretty(p); }
};

StoreError io_error(const std::error_code& code) {
  return StoreError{StoreErrorKind::Io, code.message(), {}};
}

StoreError io_error(const IoError& e) { return StoreError{StoreErrorKind::Io, display(e), {}}; }

// Whether the path's attributes (links followed) can be read; a failure to
// read them counts as nothing there.
bool exists_at(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  return !error && status.type() != fs::file_type::not_found;
}

// The id is checked before the ending is added. Its permitted bytes include neither '.' nor a path
// separator, so the file lies directly in dir: "abc" gives dir/abc.json, while "../abc" gives
// InvalidId.
StoreResult<fs::path> safe_path(const fs::path& dir, std::string_view id, std::string_view ending) {
  if (!ids::is_safe_id(id))
    return std::unexpected(StoreError{StoreErrorKind::InvalidId, std::string(id), {}});
  return dir / (std::string(id) + std::string(ending));
}

}  // namespace

StoreResult<std::vector<fs::path>> scan_json_files(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator it(dir, error);
  // A directory that does not exist yet is an empty store, not a failure.
  if (error == std::errc::no_such_file_or_directory) return files;
  if (error) return std::unexpected(io_error(error));
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::unexpected(io_error(error));
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    // Names with a leading dot are left out even if they end in .json, and the ending is compared
    // exactly, so "a.JSON" is skipped too.
    if (name.starts_with(".") || path.extension() != ".json") continue;
    // Has its own error code, so an entry whose type cannot be read is skipped without ending the
    // scan.
    std::error_code type_error;
    if (!fs::is_regular_file(it->path(), type_error)) continue;
    files.push_back(path);
  }
  // A directory iterator that reports an error becomes equal to the end iterator, which stops the
  // loop. Without this check a listing that broke off halfway would pass as complete.
  if (error) return std::unexpected(io_error(error));
  // Directory order is unspecified; sorting by path gives list() a repeatable order.
  std::stable_sort(files.begin(), files.end());
  return files;
}

// Returns the record as stored, without sanitizing it; load and list do that themselves, and a
// direct caller has to as well if it needs it.
template <class Record>
StoreResult<Record> load_record(const fs::path& file) {
  auto bytes = file::read_all(file);
  if (!bytes) return std::unexpected(io_error(bytes.error()));
  auto parsed = json::parse(as_text(*bytes));
  if (!parsed) {
    return std::unexpected(StoreError{StoreErrorKind::Json, parsed.error().detail, {}});
  }
  const json::Value& value = parsed->value;
  if (value.is_object()) {
    const auto kind = value.find("kind");
    // Checked before the conversion so that a person file among the templates is reported as
    // WrongKind, with the expected and the found kind, and not as a missing member. An absent kind
    // passes and gets its default from the reader.
    if (kind != value.end() && kind->is_string() && *kind != Traits<Record>::kKind) {
      return std::unexpected(StoreError{StoreErrorKind::WrongKind,
                                        std::string(Traits<Record>::kKind),
                                        kind->template get<std::string>()});
    }
  }
  // value and kind point into parsed, so neither may be used after this move.
  auto record = Traits<Record>::read(migrate(std::move(parsed->value)));
  if (!record) return std::unexpected(StoreError{StoreErrorKind::Json, record.error().message, {}});
  return std::move(*record);
}

// The parent of dir, which is the data directory for the stores built below, is created first with
// the data directory's mode. If that fails, nothing is written.
IoResult<void> write_store_file(const fs::path& dir, const fs::path& file, ByteView bytes) {
  if (auto made = file::create_dirs(dir.parent_path(), app_dirs::kDataDirMode); !made) return made;
  return store::atomic_write(file, bytes);
}

template <class Record>
StoreResult<fs::path> RecordStore<Record>::path_for(std::string_view id) const {
  return safe_path(dir_, id, ".json");
}

template <class Record>
StoreResult<Record> RecordStore<Record>::load(std::string_view id) const {
  auto path = path_for(id);
  if (!path) return std::unexpected(path.error());
  // Tested apart from the read so that a missing record gives NotFound; a file that disappears
  // between the two steps gives an Io error instead.
  if (!exists_at(*path)) {
    return std::unexpected(StoreError{StoreErrorKind::NotFound, std::string(id), {}});
  }
  auto record = load_record<Record>(*path);
  if (record) Traits<Record>::sanitize(*record);
  return record;
}

template <class Record>
StoreResult<void> RecordStore<Record>::save(const Record& record) const {
  auto path = path_for(Traits<Record>::id(record));
  if (!path) return std::unexpected(path.error());
  // Works on a copy, so the caller's record stays as it was and may differ from what is stored.
  Record copy = record;
  // Whatever kind the caller set is replaced, since load_record would refuse a file that states
  // another one.
  copy.kind = std::string(Traits<Record>::kKind);
  Traits<Record>::sanitize(copy);
  const std::string text = Traits<Record>::pretty(copy);
  if (auto written = write_store_file(dir_, *path, as_bytes(text)); !written) {
    return std::unexpected(io_error(written.error()));
  }
  return {};
}

template <class Record>
StoreResult<std::vector<Record>> RecordStore<Record>::list() const {
  auto files = scan_json_files(dir_);
  if (!files) return std::unexpected(files.error());
  std::vector<Record> records;
  for (const fs::path& file : *files) {
    auto record = load_record<Record>(file);
    // One unreadable file costs a warning and its own entry, not the whole list. Only a failed
    // directory scan makes list() fail.
    if (!record) {
      kLog.warn(Traits<Record>::kSkipWarning,
                {{"path", file.string()}, {"error", display(record.error())}});
      continue;
    }
    Traits<Record>::sanitize(*record);
    records.push_back(std::move(*record));
  }
  return records;
}

template <class Record>
StoreResult<void> RecordStore<Record>::remove(std::string_view id) const {
  auto path = path_for(id);
  if (!path) return std::unexpected(path.error());
  if (!exists_at(*path)) {
    return std::unexpected(StoreError{StoreErrorKind::NotFound, std::string(id), {}});
  }
  std::error_code error;
  if (!fs::remove(*path, error) || error) return std::unexpected(io_error(error));
  return {};
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here. A further record type needs its own Traits and its own lines in this
// block.
template class RecordStore<Template>;
template class RecordStore<Person>;
template StoreResult<Template> load_record<Template>(const fs::path&);
template StoreResult<Person> load_record<Person>(const fs::path&);

// Each store has its own subdirectory, so a template and a person may share an id without sharing
// a file.
LocalFsTemplateStore template_store_in(const fs::path& data_dir) {
  return LocalFsTemplateStore(data_dir / "templates");
}

LocalFsPersonStore person_store_in(const fs::path& data_dir) {
  return LocalFsPersonStore(data_dir / "persons");
}

AssetStore asset_store_in(const fs::path& data_dir) { return AssetStore(data_dir / "assets"); }

StoreResult<fs::path> AssetStore::path_for(std::string_view id) const {
  return safe_path(dir_, id, ".png");
}

StoreResult<std::optional<Bytes>> AssetStore::get(std::string_view id) const {
  auto path = path_for(id);
  if (!path) return std::unexpected(path.error());
  auto bytes = file::read_all(*path);
  if (bytes) return std::optional<Bytes>(std::move(*bytes));
  // A missing asset is an ordinary answer here, an empty optional, where RecordStore::load reports
  // NotFound. The read's own error code tells it apart from a real failure.
  if (bytes.error().code == std::errc::no_such_file_or_directory) return std::optional<Bytes>{};
  return std::unexpected(io_error(bytes.error()));
}

StoreResult<bool> AssetStore::put_if_absent(std::string_view id, ByteView bytes) const {
  auto path = path_for(id);
  if (!path) return std::unexpected(path.error());
  // An existing file is kept and its content is not compared with bytes, so false means that the
  // id is taken, not that the content is equal.
  if (exists_at(*path)) return false;
  if (auto written = write_store_file(dir_, *path, bytes); !written) {
    return std::unexpected(io_error(written.error()));
  }
  return true;
}

}  // namespace kalvex::templates
