#!/usr/bin/env bash
# The built program under a real X server (Xvfb, larger than the window), as a person starts it:
# windowed at 800x600, then in full screen at the desktop's mode. Each time it waits for the menus
# to be drawn, takes a screenshot of the whole screen and checks that the game's picture fills its
# window (windowed: the window's area; full screen: the fitted place, with black bars outside it),
# then leaves the main menu as a person would with xdotool (Esc windowed, a click on the exit
# button in full screen) and expects the game to go through its end screen and end with 0.
# Skips (77) only when Xvfb, xdotool or xwd is missing.
#
#   window_under_x.sh GAME_FOLDER CHECKER WORK_FOLDER
set -u
game=$1 checker=$2 work=$3
missing=""
for tool in Xvfb xdotool xwd; do command -v "$tool" > /dev/null 2>&1 || missing="$missing $tool"; done
if [ -n "$missing" ]; then
  echo "skipped: missing$missing (scripts/setup.sh installs xvfb, xdotool and x11-apps)"
  exit 77
fi

screen_w=1280 screen_h=1024  # 5:4, so that a 4:3 picture in full screen has bars above and below
rm -rf "$work" && mkdir -p "$work/game/Pilotos" "$work/config/korvan" "$work/runtime" || exit 1
chmod 700 "$work/runtime"
# The demo set and the program, not the pilots or scores a run in the build's folder may have left.
cp -r "$game/Menus" "$game/fases" "$game/Fontes" "$work/game/" && cp -r "$game/Pilotos/Fotos" "$work/game/Pilotos/" &&
  cp "$game/korvan" "$work/game/" || exit 1

display=""
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
}
trap cleanup EXIT

# A display number no other server holds; -br: a black root window, so that only the game lights pixels.
for n in $(seq 140 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 "${screen_w}x${screen_h}x24" -br -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    DISPLAY=":$n" xdotool getdisplaygeometry > /dev/null 2>&1 && { display=":$n"; break; }
    kill -0 "$xvfb_pid" 2> /dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null; xvfb_pid=""
done
[ -n "$display" ] || { echo "no X server could be started"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=$display

# play MODE FULL: one run of the program, checked; MODE names the pictures.
play() {
  local mode=$1 full=$2
  cat > "$work/config/korvan/registry" << REG
[HKEY_LOCAL_MACHINE\\Software\\Korvan\\Beta]
"Efeitos" = binary:01
"Luzes" = binary:01
"QlSom" = dword:00000064
"Qualidade" = dword:00000004
"RedTex" = binary:00
"Resolução" = sz:"800x600"
"Som3D" = binary:01
"Sombras" = binary:01
"Tela cheia" = binary:0$full
"Volume musica" = dword:00000064
"Volume som" = dword:00000064
REG
  # The X server, whatever video driver the tests around run with.
  (cd "$work/game" && SDL_VIDEODRIVER=x11 XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy exec ./korvan) > "$work/$mode.log" 2>&1 &
  game_pid=$!
  local window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --name "Korvan Beta" 2> /dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2> /dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "$mode: no game window appeared"; cat "$work/$mode.log"; return 1; }
  # The main menu is drawn after the start screen's 3 s; the screenshot is taken again until the
  # picture fills its place (the window shows the loading screens and black frames before that).
  local passed=0 X Y WIDTH HEIGHT
  for _ in $(seq 1 60); do
    sleep 0.5
    kill -0 "$game_pid" 2> /dev/null || break
    eval "$(xdotool getwindowgeometry --shell "$window" 2> /dev/null)" || continue
    xwd -root -silent > "$work/$mode.xwd" 2> /dev/null || continue
    if "$checker" "$work/$mode.xwd" "$X" "$Y" "$WIDTH" "$HEIGHT" 800 600 > "$work/$mode.check" 2>&1; then
      passed=1
      break
    fi
  done
  cat "$work/$mode.check" 2> /dev/null
  [ "$passed" = 1 ] || { echo "$mode: the picture never filled its window"; return 1; }
  if [ "$full" = 1 ]; then
    [ "$WIDTH" = "$screen_w" ] && [ "$HEIGHT" = "$screen_h" ] && [ "$X" = 0 ] && [ "$Y" = 0 ] ||
      { echo "$mode: the window does not cover the screen"; return 1; }
  else
    [ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] ||
      { echo "$mode: the window is ${WIDTH}x$HEIGHT, not 800x600"; return 1; }
  fi
  # Windowed, Esc at the main menu, once its bar is open, folds the bar and goes to the end screen,
  # which ends the program. In full screen the mouse clicks the menu's exit button instead, where
  # the screen shows it: the click lands only if the pointer is read through the picture's scaling.
  # A press while the start screen runs or the bar moves is not taken, so it is made again until
  # the program ends.
  xdotool windowfocus "$window" 2> /dev/null
  if [ "$full" = 1 ]; then
    # The exit button's middle, in view units (-0.8287, -0.7965), is pixel (151, 539) of the
    # 800x600 picture; on screen, through the fitted place.
    read -r sx sy < <(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
      s = w / 800 < h / 600 ? w / 800 : h / 600
      printf "%d %d\n", (w - 800 * s) / 2 + 151.5 * s, (h - 600 * s) / 2 + 539.5 * s }')
    xdotool mousemove "$sx" "$sy"
  fi
  for _ in $(seq 1 20); do
    kill -0 "$game_pid" 2> /dev/null || break
    if [ "$full" = 1 ]; then xdotool click 1 2> /dev/null; else xdotool key Escape 2> /dev/null; fi
    for _ in $(seq 1 15); do kill -0 "$game_pid" 2> /dev/null || break; sleep 0.1; done
  done
  if kill -0 "$game_pid" 2> /dev/null; then
    echo "$mode: the game did not end within 30 s of leaving the main menu"
    return 1
  fi
  wait "$game_pid"
  local status=$?
  game_pid=""
  [ "$status" = 0 ] || { echo "$mode: the game ended with $status"; cat "$work/$mode.log"; return 1; }
  echo "$mode: the picture fills the window, and the game ended with 0"
}

play windowed 0 && play fullscreen 1
