# The main dialog as the user first sees it.

# Background, menu bar, the empty attractor list and canvas frame; a click
# on the first menu title opens its drop-down, Escape closes it again.
scenario_main_dialog() {
  start_main
  shot
  # The dialog's background, left of the list and under the field rows.
  expect_pixel 350 590 192,192,255
  expect_pixel 5 590 192,192,255
  # The menu bar: white with a black frame across the top.
  expect_pixel 400 12 255,255,255
  expect_pixel 400 24 0,0,0
  # The attractor list (x 368, y 85, 398 x 153): white inside, black frame.
  expect_pixel 368 150 0,0,0
  expect_pixel 560 150 255,255,255
  # The canvas frame (x 368, y 269, 400 x 300) and its white inside.
  expect_pixel 368 400 0,0,0
  expect_pixel 767 400 0,0,0
  expect_pixel 380 400 255,255,255
  local before after
  before=$(count_colour 255,255,255)
  click_and_wait 10 8
  shot
  after=$(count_colour 255,255,255)
  # The drop-down (nine items) covers part of the blue background below.
  [ $((after - before)) -gt 3000 ] || fail "no drop-down appeared ($before -> $after white pixels)"
  expect_pixel 5 590 192,192,255
  press Escape
  press Escape
  shot
  after=$(count_colour 255,255,255)
  [ $((after - before)) -lt 500 ] || fail "the drop-down did not close ($before -> $after)"
  close_window
  expect_exit 0
}
