# The choice of a display for a scenario's X server against what a killed
# server leaves behind: its socket, which nobody listens on any more, and a
# lock naming a process that has gone. Such a number is free again and
# Xvfb takes it over, and the leftovers of a server a scenario killed are
# removed; a live server's number, and one whose lock names a running
# process, stay taken. A number from 401 to 449 is used, where no picker looks
# (nor the test program of tests/x_display.h), so nobody takes it meanwhile.

# Starts Xvfb on display N and waits until it accepts connections; its
# process id in display_server (stopped on the way out like an editor).
display_start_server() {
  local n=$1 server_pid
  start_server "$n" 64x64x24 "$work/display_test" "$work/xvfb_test.log"
  local started=$?
  display_server=$server_pid
  editor_pid=$display_server
  [ "$started" = 0 ] || fail "Xvfb did not start on :$n: $(cat "$work/xvfb_test.log")"
}

display_kill_server() {
  kill -KILL "$display_server"
  wait "$display_server" 2>/dev/null
  editor_pid=
}

scenario_display_leftovers_taken_over() {
  local n display_server dead
  for n in $(seq 401 449); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  display_in_use "$n" && fail "display :$n is in use before the test"

  display_start_server "$n"
  display_in_use "$n" || fail "display :$n of a running server counts as free"
  display_kill_server
  [ -S "/tmp/.X11-unix/X$n" ] || fail "the killed server left no socket to test with"
  # The lock of a server that locks its number, and that was killed too.
  (exit 0) &
  dead=$!
  wait "$dead"
  printf '%10d\n' "$dead" >"/tmp/.X$n-lock"
  display_in_use "$n" && fail "a socket nobody listens on and a dead process's lock hold :$n"

  # A lock whose process runs holds the number: its server is starting.
  printf '%10d\n' "$$" >"/tmp/.X$n-lock"
  display_in_use "$n" || fail "a running process's lock does not hold :$n"
  printf '%10d\n' "$dead" >"/tmp/.X$n-lock"

  # Xvfb takes the number over; once it is killed as well, its leftovers go.
  display_start_server "$n"
  display_in_use "$n" || fail "the server that took :$n over counts as free"
  printf '%10d\n' "$display_server" >"/tmp/.X$n-lock"
  local server=$display_server
  display_kill_server
  forget_display "$n" "$server"
  [ ! -e "/tmp/.X11-unix/X$n" ] || fail "the killed server's socket is still there"
  [ ! -e "/tmp/.X$n-lock" ] || fail "the killed server's lock is still there"

  # A lock of another process stays, and so does a live server's socket.
  display_start_server "$n"
  printf '%10d\n' "$dead" >"/tmp/.X$n-lock"
  forget_display "$n" "$server"
  [ -S "/tmp/.X11-unix/X$n" ] || fail "the socket of a running server was removed"
  [ -e "/tmp/.X$n-lock" ] || fail "a lock of another process was removed"
  stop_pid "$display_server"
  wait "$display_server" 2>/dev/null
  editor_pid=
  rm -f "/tmp/.X$n-lock"
  [ ! -e "/tmp/.X11-unix/X$n" ] || fail "a server ended by SIGTERM left its socket"
}
