// A child program for the sound player's test: plays the sound named by its
// argument, writes "playing" once it plays, then waits for its standard input
// to close and exits 0. Ending any other way than by the signal the test
// sends means the signal was caught.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/qt/sound_player.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  cangtou::SoundPlayer player;
  player.Play(-1, argv[1]);
  if (!player.IsPlaying()) return 3;
  std::fputs("playing\n", stdout);
  std::fflush(stdout);
  char c;
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  // Survived: no destructors, no leak report, just say so by the exit code.
  ::_exit(0);
}
