# The field panel, the change dispatcher and the type switch as the user
# meets them: adding an attractor, editing a field, changing the type; each
# change shows in the automatically rendered preview.
#
# Geometry used here (800 x 600 window, the built-in 8-pixel font, English
# words):
# - the Add button at (368, 30), 32 x 16;
# - the pos_x field at (173, 270), 162 x 8; the type button at (103, 120);
# - the preview picture's top-left pixel at (428, 309) (canvas control at
#   (368, 269), view offsets -60, -40), so picture pixel (px, py) is window
#   pixel (428 + px, 309 + py) of the 320 x 240 document;
# - type_dialog opens at the type button: OK at (103, 120), 24 x 16, the
#   list at (103, 144) with 8-pixel rows starting 2 pixels below its top.

# Window pixel of a picture pixel.
panel_picture_pixel() { expect_pixel $((428 + $1)) $((309 + $2)) "$3"; }

# Add puts the default white point at the canvas centre (radius 32 pixels on
# the black rendered background); typing 0.25 into pos_x moves it left.
scenario_panel_add_and_edit() {
  start_main
  click_and_wait 380 37  # Add
  shot
  panel_picture_pixel 160 120 255,255,255
  panel_picture_pixel 160 20 0,0,0
  panel_picture_pixel 80 120 0,0,0

  click 330 273  # the end of the pos_x field's text
  for _ in $(seq 12); do press BackSpace; done
  timeout 10 xdotool type 0.25 || fail "cannot type"
  press_and_wait Return
  shot
  panel_picture_pixel 80 120 255,255,255
  panel_picture_pixel 160 120 0,0,0
  close_discarding
}

# The point becomes a horizontal bar (row 3 of the type list): the stripe
# runs across the whole picture, keeping the point's pos_y and size.
scenario_panel_type_switch() {
  start_main
  click_and_wait 380 37  # Add
  shot
  panel_picture_pixel 10 120 0,0,0
  click_and_wait 200 132  # the type button
  click_and_wait 150 174  # "Horizontal bar"
  click_and_wait 114 127  # OK
  shot
  panel_picture_pixel 10 120 255,255,255
  panel_picture_pixel 310 120 255,255,255
  panel_picture_pixel 10 20 0,0,0
  close_discarding
}
