# Scenarios of the editor's own dialog procedures (sourced by e2e.sh).

# The type chooser lays itself out from the type button: its first button at
# the button's corner (103, 120), its frame 8 pixels (the font height) above
# and to the left. Escape closes it and the main dialog is back. The type
# button shows only while an attractor is selected: Add one first.
scenario_chooser_frame_at_type_button() {
  start_main
  click_and_wait 380 37  # Add
  shot
  # The frame's bottom-left corner (95, 251) falls on the background left of
  # the exponent row.
  expect_pixel 95 251 192,192,255
  click_and_wait 150 130
  shot
  expect_pixel 95 112 0,0,0      # the frame's outline, top-left
  expect_pixel 95 250 0,0,0      # and bottom-left: 140 high with its shadow
  expect_pixel 96 113 255,255,255
  expect_pixel 94 251 192,192,255
  press_and_wait Escape
  shot
  expect_pixel 95 251 192,192,255
  # Added, so the close button asks first; pressed again it discards.
  close_discarding
}
