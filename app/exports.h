// Image export (BMP, PCX, TGA at a chosen size) and generator-code export;
// the menu actions are declared in app/menu_actions.h.
#pragma once

// Renders the document at the size the user chooses into export_bitmap and
// asks for a file name with the given extension (GUI text) into path.
// 0 when export_bitmap holds the image and path a confirmed name; -1 when
// the bitmap cannot be created; -2 when the user stopped.
int export_image_prepare(const char* extension, char* path);
