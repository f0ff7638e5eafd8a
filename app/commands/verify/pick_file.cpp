/*
 * Describes an open-file or open-folder dialog and passes it to the caller's AskPath, whose answer
 * is returned unchanged.
 */
#include "app/commands/verify/pick_file.hpp"

namespace kalvex::commands::verify {

PathAnswer pick_file(const AskPath& ask, std::string title, std::string filter_name,
                     const std::vector<std::string_view>& extensions) {
  shell::FileDialog dialog;
  dialog.kind = shell::DialogKind::OpenFile;
  dialog.title = std::move(title);
  // Without extensions no filter is added and filter_name goes unused.
  if (!extensions.empty()) {
    shell::FileFilter filter;
    filter.name = std::move(filter_name);
    for (const std::string_view extension : extensions) {
      // Extensions come without a dot: "pdf" becomes "*.pdf". Case is kept, so a caller that wants
      // both spellings lists both.
      std::string pattern = "*.";
      pattern += extension;
      filter.patterns.push_back(std::move(pattern));
    }
    dialog.filters.push_back(std::move(filter));
  }
  return ask(std::move(dialog), "Dosya seçme penceresi beklenmedik şekilde kapandı");
}

PathAnswer pick_folder(const AskPath& ask, std::string title) {
  shell::FileDialog dialog;
  dialog.kind = shell::DialogKind::OpenFolder;
  dialog.title = std::move(title);
  return ask(std::move(dialog), "Klasör seçme penceresi beklenmedik şekilde kapandı");
}

}  // namespace kalvex::commands::verify
