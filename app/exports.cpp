// The exports of the file menu: the picture as BMP, PCX, TGA or PNG at a size
// the user chooses, and the gradient as generator source code.
//
// A BMP, PCX or TGA picture is rendered before the file name is asked for.
// A PNG, which may keep 16 bits a channel, is rendered once its name is
// known, straight into the file a band of rows at a time, through the
// picture writers of talvoric-render (document/picture_stream.h). Every
// file is written beside its final name and moved over it only when
// complete, so a failed or cancelled export never harms a file that was
// there (document/picture_file.h, document/replace_file.h,
// CA_LIST::export_code).
#include "app/exports.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/file_flows.h"
#include "app/menu_actions.h"
#include "app/paths.h"
#include "app/settings.h"
#include "document/ca_list.h"
#include "document/ca_stream_raster.h"
#include "document/ca_target.h"
#include "document/empty_canvas.h"
#include "document/picture_file.h"
#include "document/picture_size.h"
#include "document/picture_stream.h"
#include "document/render.h"
#include "document/replace_file.h"
#include "document/text_lines.h"
#include "editor/dialogs.h"
#include "editor/dispatcher.h"
#include "editor/edit_history.h"
#include "editor/error_box.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/preview.h"
#include "resources/data_file.h"
#include "resources/lang.h"

namespace {

constexpr double kProgressIntervalMs = 250.0;

void show_export_failure(int reason_entry) {
  critical_box(lang_entry(LANG_FILE_ERROR), lang_entry(LANG_EXPORT_FAILED), lang_entry(reason_entry), lang_entry(LANG_ESC), KEY_ESC);
}

// A side of the picture from its size field, limited as every picture's;
// text that is no number reads as 0 and so gives 1.
int side_from_field(const char* text) { return limit_picture_side(ustrtol(text, nullptr, 10)); }

void drop_export_bitmap() {
  if (export_bitmap != nullptr) destroy_bitmap(export_bitmap);
  export_bitmap = nullptr;
}

// Runs a secondary dialog of the exports on the screen at (2th, 2th).
int run_export_dialog(DIALOG* dialog, int focus) {
  const int th = text_height(font);
  position_dialog(dialog, 2 * th, 2 * th);
  return do_dialog(dialog, focus);
}

// Ends main_dialog's objects, which closes the menu whose item started the
// flow, and shows the editor under the export's own dialog, the library's
// file selector and its boxes.
void show_editor_under_selector() {
  acquire_screen();
  use_buffer_gui();
  dialog_message(main_dialog, MSG_END, 0, nullptr);
  show_gui_buffer();
  use_screen_gui();
  release_screen();
}

// The remembered folder of each picture selector, by its path buffer.
SELECTOR selector_of(const char* path) {
  if (path == pcx_path) return SELECTOR_PCX;
  if (path == tga_path) return SELECTOR_TGA;
  return SELECTOR_BMP;
}

int export_picture(const char* extension, char* path, PICTURE_FORMAT format) {
  if (export_image_prepare(extension, path) != 0) return D_REDRAW;
  if (write_picture(file_system_name(path).c_str(), export_bitmap, format, program_palette) != 0) {
    show_export_failure(LANG_FILE_UNREADABLE);
  }
  drop_export_bitmap();
  return D_REDRAW;
}

// About a mebibyte of pixels handed to the PNG writer at once.
int png_band_rows(int w, int h) {
  return std::max(1, std::min(h, static_cast<int>((1L << 20) / (static_cast<long>(w) * 8))));
}

// The form of the pixels for the depth chosen in png_depth_dialog.
CA_PIXEL_FORM png_form(int choice) {
  switch (choice) {
    case PNG_DEPTH_8_DITHERED: return CA_PIXELS_DITHERED;
    case PNG_DEPTH_16: return CA_PIXELS_DEEP;
    default: return CA_PIXELS_PLAIN;
  }
}

enum PNG_RESULT { PNG_WRITTEN, PNG_CANCELLED, PNG_NO_PICTURE, PNG_NOT_WRITTEN };

// Renders the document at w x h into a PNG at file_name (a file-system
// name) in form, with the progress banner; the empty canvas for an empty
// document. A cancelled render writes nothing.
PNG_RESULT write_png_export(const std::string& file_name, int w, int h, CA_PIXEL_FORM form) {
  REPLACEMENT_FILE out;
  if (!out.open(file_name.c_str())) return PNG_NOT_WRITTEN;
  PICTURE_STREAM stream;
  const PICTURE_TEXT text{utf8_text(document.get_name()), utf8_text(document.get_description())};
  const bool begun = form == CA_PIXELS_DEEP
                         ? stream.begin_deep(out.stream(), w, h, &text)
                         : stream.begin(out.stream(), STREAM_PNG, w, h, &text, nullptr,
                                        form == CA_PIXELS_DITHERED);
  if (!begun) return stream.error_number() == ENOMEM ? PNG_NO_PICTURE : PNG_NOT_WRITTEN;
  std::unique_ptr<CA_STREAM_RASTER> raster(
      new (std::nothrow) CA_STREAM_RASTER(stream, w, h, png_band_rows(w, h), form));
  if (raster == nullptr) return PNG_NO_PICTURE;
  const int rendered = document.render_all(*raster, 0.0, pixel_progress, kProgressIntervalMs,
                                           prepare_progress, kProgressIntervalMs);
  if (rendered == 5 || rendered == 6) return PNG_CANCELLED;
  if (rendered != 0 && raster->rows_taken() == 0 && !draw_empty_canvas(*raster)) {
    return PNG_NO_PICTURE;
  }
  if (!raster->finish() || !stream.finish()) return PNG_NOT_WRITTEN;
  return out.commit() ? PNG_WRITTEN : PNG_NOT_WRITTEN;
}

}  // namespace

int export_image_prepare(const char* extension, char* path) {
  commit_typed_value();
  show_editor_under_selector();
  modal_active = true;
  int result = -2;
  if (run_export_dialog(image_size_dialog, IMAGE_SIZE_WIDTH) == IMAGE_SIZE_OK) {
    show_editor_under_selector();
    const int w = side_from_field(field_text(image_size_dialog, IMAGE_SIZE_WIDTH));
    const int h = side_from_field(field_text(image_size_dialog, IMAGE_SIZE_HEIGHT));

    drop_export_bitmap();
    export_bitmap = create_bitmap(w, h);
    if (export_bitmap == nullptr) {
      show_export_failure(LANG_NO_PICTURE);
      modal_active = false;
      use_buffer_gui();
      return -1;
    }

    CA_TARGET target(export_bitmap);
    const int rendered = document.render_all(target, 0.0, pixel_progress, kProgressIntervalMs,
                                             prepare_progress, kProgressIntervalMs);
    if (rendered != 0 || document.count() < 1) draw_empty_canvas(export_bitmap);

    const bool chosen = file_select_ex(lang_entry(LANG_EXPORT_IMAGE_AS), path, extension, PATH_SIZE, 0, 0) != 0;
    if (chosen) remember_folder(selector_of(path), file_system_name(path));
    if (!chosen) {
      drop_export_bitmap();
    } else if (!has_extension(path, extension)) {
      show_export_failure(LANG_WRONG_EXTENSION);
      drop_export_bitmap();
    } else if (file_exists(path, FA_ARCH | FA_HIDDEN, nullptr) && !confirm_overwrite(path)) {
      drop_export_bitmap();
    } else {
      result = 0;
    }
  }
  modal_active = false;
  use_buffer_gui();
  return result;
}

int export_bmp() { return export_picture(file_ext[FILE_EXT_BMP], bmp_path, PICTURE_BMP); }
int export_pcx() { return export_picture(file_ext[FILE_EXT_PCX], pcx_path, PICTURE_PCX); }
int export_tga() { return export_picture(file_ext[FILE_EXT_TGA], tga_path, PICTURE_TGA); }

int export_png() {
  commit_typed_value();
  show_editor_under_selector();
  modal_active = true;
  if (run_export_dialog(image_size_dialog, IMAGE_SIZE_WIDTH) == IMAGE_SIZE_OK) {
    show_editor_under_selector();
    const int w = side_from_field(field_text(image_size_dialog, IMAGE_SIZE_WIDTH));
    const int h = side_from_field(field_text(image_size_dialog, IMAGE_SIZE_HEIGHT));
    if (run_export_dialog(png_depth_dialog, PNG_DEPTH_LIST) == PNG_DEPTH_OK) {
      show_editor_under_selector();
      const CA_PIXEL_FORM form = png_form(png_depth_dialog[PNG_DEPTH_LIST].d1);
      const char* const extension = file_ext[FILE_EXT_PNG];
      if (!file_select_ex(lang_entry(LANG_EXPORT_IMAGE_AS), png_path, extension, PATH_SIZE, 0,
                          0)) {
        // Cancelled: nothing to do.
      } else if (!has_extension(png_path, extension)) {
        show_export_failure(LANG_WRONG_EXTENSION);
      } else if (!file_exists(png_path, FA_ARCH | FA_HIDDEN, nullptr) ||
                 confirm_overwrite(png_path)) {
        switch (write_png_export(file_system_name(png_path), w, h, form)) {
          case PNG_WRITTEN:
          case PNG_CANCELLED: break;
          case PNG_NO_PICTURE: show_export_failure(LANG_NO_PICTURE); break;
          case PNG_NOT_WRITTEN: show_export_failure(LANG_FILE_UNREADABLE); break;
        }
      }
    }
  }
  modal_active = false;
  use_buffer_gui();
  return D_REDRAW;
}

int flow_export_code() {
  commit_typed_value();
  show_editor_under_selector();
  modal_active = true;
  if (run_export_dialog(code_name_dialog, CODE_NAME_FIELD) == CODE_NAME_OK) {
    char name[DOCUMENT_TEXT_SIZE];
    std::memset(name, 0, sizeof name);
    do_uconvert(field_text(code_name_dialog, CODE_NAME_FIELD), U_CURRENT, name, U_ASCII,
                static_cast<int>(sizeof name));
    show_editor_under_selector();

    const char* const extension = file_ext[FILE_EXT_CPP];
    if (file_select_ex(lang_entry(LANG_EXPORT_CODE_AS), code_path, extension, PATH_SIZE, 0, 0)) {
      remember_folder(SELECTOR_CODE, file_system_name(code_path));
      bool write = false;
      if (!has_extension(code_path, extension)) {
        show_export_failure(LANG_WRONG_EXTENSION);
      } else if (file_exists(code_path, FA_ARCH | FA_HIDDEN, nullptr)) {
        write = confirm_overwrite(code_path);
      } else {
        write = true;
      }
      if (write && document.export_code(name, file_system_name(code_path).c_str()) != 0) {
        show_export_failure(LANG_FILE_UNREADABLE);
      }
    }
  }
  modal_active = false;
  use_buffer_gui();
  return D_REDRAW;
}
