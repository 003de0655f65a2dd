# Virtual displays for the Wine tests, sourced by test-windows.sh and
# console-check.sh.
#
#   start_display FIRST LAST SIZE LOG
#     starts Xvfb on the first free display number from FIRST to LAST with a
#     screen of SIZE (e.g. 1024x768x24), its output into LOG, and waits until
#     it answers; sets display (":N") and xvfb_pid.
#   window_named TITLE
#     prints the id of the first window on $display whose whole title is
#     TITLE (a regular expression's ^ and $ added), waiting up to a minute;
#     prints nothing when none appeared.

start_display() {
  display=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  Xvfb "$display" -screen 0 "$3" -nolisten tcp >"$4" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
}

window_named() {
  local window=""
  for _ in $(seq 120); do
    window="$(DISPLAY="$display" xdotool search --name "^$1\$" 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    sleep 0.5
  done
  echo "$window"
}
