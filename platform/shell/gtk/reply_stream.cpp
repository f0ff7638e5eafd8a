#include "platform/shell/gtk/reply_stream.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kalvex::shell::gtk {
namespace {

struct ReplyStream {
  GInputStream parent;
  std::string* text;
  gsize read;
  // The text's leading bytes whose pages were given back: never read again.
  gsize released;
};

struct ReplyStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(ReplyStream, reply_stream, G_TYPE_INPUT_STREAM)

// Gives back the whole pages of the text read so far. They belong to the
// text alone (the range is cut inwards to page boundaries), so the
// allocator's own words around it are never touched.
void release_read_pages(ReplyStream& stream) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(stream.text->data());
  const std::uintptr_t from = (base + stream.released + page - 1) / page * page;
  const std::uintptr_t to = (base + stream.read) / page * page;
  if (to <= from) return;
  // Only a hint: when refused the pages just stay until the text is freed.
  (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  stream.released = to - base;
}

gssize reply_stream_read(GInputStream* input, void* buffer, gsize count, GCancellable*, GError**) {
  auto& stream = *reinterpret_cast<ReplyStream*>(input);
  const gsize n = std::min(count, stream.text->size() - stream.read);
  std::memcpy(buffer, stream.text->data() + stream.read, n);
  stream.read += n;
  release_read_pages(stream);
  return static_cast<gssize>(n);
}

gboolean reply_stream_close(GInputStream* input, GCancellable*, GError**) {
  auto& stream = *reinterpret_cast<ReplyStream*>(input);
  delete stream.text;
  stream.text = new std::string();
  stream.read = stream.released = 0;
  return TRUE;
}

void reply_stream_finalize(GObject* object) {
  delete reinterpret_cast<ReplyStream*>(object)->text;
  G_OBJECT_CLASS(reply_stream_parent_class)->finalize(object);
}

void reply_stream_class_init(ReplyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = reply_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = reply_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = reply_stream_close;
}

void reply_stream_init(ReplyStream* stream) {
  stream->text = nullptr;
  stream->read = stream->released = 0;
}

}  // namespace

GInputStream* reply_stream_new(std::string text) {
  auto* stream = static_cast<ReplyStream*>(g_object_new(reply_stream_get_type(), nullptr));
  stream->text = new std::string(std::move(text));
  return G_INPUT_STREAM(stream);
}

}  // namespace kalvex::shell::gtk
