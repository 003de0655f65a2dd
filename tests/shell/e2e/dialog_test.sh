#!/usr/bin/env bash
# The message box for real: sorune's no-file notice and its failure box shown
# as zenity dialogs on a virtual X display. Each box is photographed while
# open, closed with the Return key, and sorune must then go on: the drop
# folder opens only after the notice was closed, and the exit codes are 0
# and 1. Skipped (exit 77) where Xvfb, zenity, xdotool or ImageMagick are
# missing; scripts/install-deps.sh installs them.
#
# Usage: dialog_test.sh SORUNE ARTIFACT_DIR
set -euo pipefail
sorune="$1"
artifacts="$2"

for tool in Xvfb zenity xdotool import identify; do
  if ! command -v "$tool" >/dev/null; then
    echo "dialog test skipped: $tool not found (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A display number nobody uses.
display=""
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# A scratch home with a desktop and a stand-in browser that records.
home="$work/home"
mkdir -p "$home/Desktop" "$work/bin" "$artifacts"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >> '$work/opened.txt'
EOF
chmod +x "$work/bin/xdg-open"
# gio marks the desktop launcher trusted; a stand-in keeps the real session's
# metadata untouched.
printf '#!/bin/sh\n' >"$work/bin/gio"
chmod +x "$work/bin/gio"
: >"$work/opened.txt"
vars=(HOME="$home" PATH="$work/bin:/usr/bin:/bin")
# Without XDG_CONFIG_HOME the log-in entry goes into the scratch home.
clean=(env -u WAYLAND_DISPLAY -u SORUNE_HOME -u SORUNE_BUNDLE_DIR -u DISPLAY -u XDG_CONFIG_HOME)

# Set up without a display: the summary goes to standard output.
"${clean[@]}" "${vars[@]}" "$sorune" --setup >"$work/setup.txt" || fail "setup failed"
grep -q "soruneの準備ができました。" "$work/setup.txt" || fail "no summary on standard output"

# Shows one box: waits for the window titled $1, photographs it into $2,
# checks that sorune waits for it, closes it and returns sorune's exit code
# in $box_exit.
show_and_close() {
  local title="$1" shot="$2"
  "${clean[@]}" "${vars[@]}" DISPLAY="$display" "$sorune" >"$work/out.txt" 2>&1 &
  local pid=$!
  local window
  window="$(DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --name "^${title}\$" | head -1)" ||
    fail "no window titled '$title' appeared"
  sleep 0.5  # let it paint
  DISPLAY="$display" import -window root "$shot"
  local colours
  colours="$(identify -format '%k' "$shot")"
  [ "$colours" -gt 20 ] || fail "$shot shows nothing ($colours colours)"
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "sorune did not wait for the box '$title'"
  [ ! -s "$work/opened.txt" ] || fail "something opened while the box was still shown: $(cat "$work/opened.txt")"
  DISPLAY="$display" xdotool windowactivate --sync "$window" 2>/dev/null ||
    DISPLAY="$display" xdotool windowfocus --sync "$window"
  DISPLAY="$display" xdotool key --window "$window" Return
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "sorune did not go on after the box '$title' was closed"
  box_exit=0
  wait "$pid" || box_exit=$?
  [ ! -s "$work/out.txt" ] || fail "the box also went to standard output: $(cat "$work/out.txt")"
}

# 1. The no-file notice of a manual check with an empty drop folder; the
#    folder opens after it is closed.
show_and_close "sorune" "$artifacts/dialog_no_file_notice.png"
[ "$box_exit" -eq 0 ] || fail "manual check ended with $box_exit"
for _ in $(seq 50); do [ -s "$work/opened.txt" ] && break; sleep 0.1; done
[ "$(cat "$work/opened.txt")" = "$home/Desktop/sorune_取込" ] || fail "opened: $(cat "$work/opened.txt")"

# 2. The failure box, for a drop folder that cannot be made (a file stands
#    in its place).
: >"$work/opened.txt"
rm -rf "$home/Desktop/sorune_取込"
printf 'x' >"$home/Desktop/sorune_取込"
show_and_close "sorune エラー" "$artifacts/dialog_failure_box.png"
[ "$box_exit" -eq 1 ] || fail "failure box ended with $box_exit, not 1"

echo "dialog test passed; screenshots: $artifacts/dialog_no_file_notice.png $artifacts/dialog_failure_box.png"
