// Starts a program and reports how long it took until its first top-level
// window was mapped on the X display and until something was first drawn in
// it (the X server's damage report: the first frame reached the screen), then
// asks that window to close (as the close box does) and returns the
// program's exit code.
// Usage: time_to_window PROGRAM [ARGS...]
//   -> prints "shown_ms <milliseconds>" and "painted_ms <milliseconds>"
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void AskToClose(xcb_connection_t* c, xcb_window_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom(c, "WM_PROTOCOLS");
  message.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

int WaitForExit(pid_t child, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(10'000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return 124;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  // Damage on every top-level window as soon as it exists, before it can be
  // mapped and drawn: a report can then never be missed.
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  if (!damage || !damage->present) {
    std::fprintf(stderr, "the X server has no DAMAGE extension\n");
    return 2;
  }
  std::free(xcb_damage_query_version_reply(
      c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }

  xcb_window_t shown = XCB_NONE;
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  while (poll(&fd, 1, 20'000) > 0) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const int type = event->response_type & 0x7F;
      if (type == XCB_CREATE_NOTIFY) {
        const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (!create->override_redirect) {
          xcb_damage_create(c, xcb_generate_id(c), create->window,
                            XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          xcb_flush(c);
        }
      } else if (type == XCB_MAP_NOTIFY && shown == XCB_NONE) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (!map->override_redirect) {
          shown = map->window;
          std::printf("shown_ms %.1f\n", elapsed());
        }
      } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY && shown != XCB_NONE &&
                 reinterpret_cast<xcb_damage_notify_event_t*>(event)->drawable == shown) {
        std::printf("painted_ms %.1f\n", elapsed());
        std::fflush(stdout);
        // Let the rest of the first frame arrive before closing.
        usleep(300'000);
        AskToClose(c, shown);
        std::free(event);
        const int code = WaitForExit(child, 10);
        xcb_disconnect(c);
        return code;
      }
      std::free(event);
    }
  }
  std::fprintf(stderr, shown == XCB_NONE ? "no window appeared\n" : "nothing was drawn\n");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return 1;
}
