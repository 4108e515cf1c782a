# Scenarios of the preview canvas (sourced by e2e.sh).

# Brightness (red channel) of one pixel of the last screenshot.
canvas_red_at() {
  local p
  p=$(pixel "$1" "$2")
  echo "${p%%,*}"
}

expect_lit() {
  for _ in $(seq 10); do
    [ "$(canvas_red_at "$1" "$2")" -gt 40 ] && return 0
    sleep 0.2
    shot
  done
  fail "pixel ($1,$2) is $(pixel "$1" "$2"), expected lit"
}

# Moves the pointer to window coordinates without clicking. The canvas
# keeps the focus its click gave it (its marker shows only then) wherever
# the pointer goes; between the steps the pointer rests inside the canvas
# control but off the picture, at (760, 560), where it hides nothing that
# is looked at.
canvas_point() {
  point_at "$1" "$2"
}

# The default POINT moved with the left button, marked while the canvas has
# the focus, scrolled with the arrow key and sized with key R; then the
# close button twice (the second one answers the unsaved-changes question).
scenario_canvas_tools() {
  start_editor
  wait_title "$selector_title"
  press Return
  wait_title "$main_title"
  geometry
  # The canvas control stands at (368, 269) in an 800 x 600 window; with the
  # start offsets the picture's top-left pixel is 60 right and 40 below.
  local px=428 py=309
  click_and_wait 372 35 # Add: a white POINT at the centre, radius a tenth of the width
  canvas_point 760 560
  shot
  expect_lit $((px + 160)) $((py + 120))
  expect_pixel $((px + 40)) $((py + 30)) 0,0,0

  # Left button at picture pixel (80, 60).
  click_and_wait $((px + 80)) $((py + 60))
  canvas_point 760 560
  shot
  expect_pixel $((px + 80)) $((py + 55)) 255,0,255
  expect_pixel $((px + 75)) $((py + 60)) 255,0,255
  expect_lit $((px + 78)) $((py + 58))
  expect_pixel $((px + 160)) $((py + 120)) 0,0,0

  # Right arrow: the view moves an eighth of the canvas width (50 px).
  press_and_wait Right
  shot
  px=$((px - 50))
  expect_pixel $((px + 80)) $((py + 55)) 255,0,255
  expect_pixel $((px + 120)) $((py + 60)) 0,0,0

  # Key R 64 px right of the attractor: size 0.2, so 40 px away is lit now.
  canvas_point $((px + 144)) $((py + 60))
  press r
  canvas_point 760 560
  shot
  expect_lit $((px + 120)) $((py + 60))

  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  wait_colour 255,255,200 1001  # the unsaved-changes question
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  expect_exit 0
}
