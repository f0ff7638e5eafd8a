#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/io_error.hpp"
#include "core/templates/model.hpp"
#include "core/templates/person.hpp"
#include "core/templates/store_error.hpp"

// The on-disk stores: one pretty JSON file per record, named by its id, in a
// directory of the data directory. They keep nothing in memory; every call
// goes to the file system, and files are replaced whole.
namespace kalvex::templates {

// The record files of a directory: regular files (links followed) ending in
// ".json" whose names do not begin with a dot, in byte order of their
// names. A missing directory has none.
StoreResult<std::vector<std::filesystem::path>> scan_json_files(const std::filesystem::path& dir);

// Reads one record file: JSON (the last of a repeated key kept), a `kind`
// text other than the record's is WrongKind, then the migration step and the
// record's reader.
template <class Record>
StoreResult<Record> load_record(const std::filesystem::path& file);

// Writes a file through store::atomic_write after making the data directory
// (the parent of `dir`) private if it does not exist yet.
IoResult<void> write_store_file(const std::filesystem::path& dir, const std::filesystem::path& file,
                                ByteView bytes);

// Templates (in "templates") or persons (in "persons"), by id.
template <class Record>
class RecordStore {
 public:
  explicit RecordStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

  const std::filesystem::path& dir() const { return dir_; }
  // The file of an id, or InvalidId: only a safe id ever becomes a path.
  StoreResult<std::filesystem::path> path_for(std::string_view id) const;
  StoreResult<Record> load(std::string_view id) const;
  // Writes a copy with the record's kind forced and certificate values
  // removed from its appearances; the caller's record is left as it is.
  StoreResult<void> save(const Record& record) const;
  // Every record that loads, in file order; a file that does not load is
  // skipped with one warning.
  StoreResult<std::vector<Record>> list() const;
  // Removes the record's file: InvalidId, NotFound or Io.
  StoreResult<void> remove(std::string_view id) const;

 private:
  std::filesystem::path dir_;
};

using LocalFsTemplateStore = RecordStore<Template>;
using LocalFsPersonStore = RecordStore<Person>;

// The template store over "templates" of a data directory.
LocalFsTemplateStore template_store_in(const std::filesystem::path& data_dir);
LocalFsPersonStore person_store_in(const std::filesystem::path& data_dir);

// Images named by the lower-case hex SHA-256 of their bytes, as ID.png.
class AssetStore {
 public:
  explicit AssetStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

  const std::filesystem::path& dir() const { return dir_; }
  // The image's bytes; none when there is no such file.
  StoreResult<std::optional<Bytes>> get(std::string_view id) const;
  // Writes the image under its id unless a file of that name exists; true
  // when it was written.
  StoreResult<bool> put_if_absent(std::string_view id, ByteView bytes) const;

 private:
  StoreResult<std::filesystem::path> path_for(std::string_view id) const;

  std::filesystem::path dir_;
};

AssetStore asset_store_in(const std::filesystem::path& data_dir);

}  // namespace kalvex::templates
