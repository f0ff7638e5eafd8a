/*
 * Runs tasks on GLib's default main loop by moving each one to the heap and attaching it as a
 * source.
 */
#include "platform/shell/gtk/main_loop.hpp"

#include <glib.h>

namespace kalvex::shell::gtk {

namespace {

gboolean run_task(gpointer data) {
  (*static_cast<std::move_only_function<void()>*>(data))();
  // Removing the source makes the task run once; GLib then calls delete_task.
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::move_only_function<void()>*>(data); }

}  // namespace

void post(std::move_only_function<void()> task) {
  // Default priority instead of the lower idle one, so tasks do not wait behind GTK's redraws.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task,
                  new std::move_only_function<void()>(std::move(task)), delete_task);
}

void post_after(std::chrono::milliseconds delay, std::move_only_function<void()> task) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_task,
                     new std::move_only_function<void()>(std::move(task)), delete_task);
}

}  // namespace kalvex::shell::gtk
