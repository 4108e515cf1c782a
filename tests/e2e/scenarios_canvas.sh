# Scenarios of the preview canvas (sourced by e2e.sh).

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
  start_main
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
  press_and_wait r  # the new size shows before the pointer moves on
  canvas_point 760 560
  shot
  expect_lit $((px + 120)) $((py + 60))

  close_discarding
}
